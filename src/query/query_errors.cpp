/*
 * Turns failures of a path query into the sentences users read, each thrown with an ErrorKind
 * beside its text. The engine's cycle and precision errors are caught around a query and thrown
 * again with the end nodes and the arc named. Where node names are not at hand, a message carries
 * marked node numbers instead; a caller then lists the marked nodes, looks up just those names and
 * puts them in, in the same order.
 */
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/path_tree.h"
#include "query/query.h"

namespace {

std::string resultSizeMessage(double limit) {
  char text[400];
  // %.15g prints whole limits below 1e15 digit by digit, so 1e8 reads 100000000, while 1e300 reads
  // 1e+300.
  std::snprintf(text, sizeof text,
                "the paths found would hold more than %.15g arcs, the limit on the size of a "
                "result (option kpaths.max_result_arcs): ask for fewer paths, or raise the "
                "option",
                limit);
  return text;
}

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

}  // namespace

// The engine's cycle errors carry an arc index; users read it by its node
// names. arcText turns an index into that text while the graph is alive.
void explainCycles(const std::function<void()>& query, const std::string& fromName,
                   const std::string& toName, const std::function<std::string(int)>& arcText) {
  // An exception that matches none of the three handlers passes through unchanged.
  try {
    query();
  } catch (const NegativeCycleError& e) {
    // A negative index names no arc, so arcText must not be asked; the engine's own text gives the
    // reason instead.
    if (e.arc < 0)
      throw InvalidArgument(ErrorKind::kNegativeCycle, "no k best paths exist from " +
                                                           quoted(fromName) + " to " +
                                                           quoted(toName) + ": " + e.what());
    throw InvalidArgument(ErrorKind::kNegativeCycle,
                          "no k best paths exist from " + quoted(fromName) + " to " +
                              quoted(toName) +
                              ": a cycle of negative total weight lies on the way, through "
                              "the arc " +
                              arcText(e.arc));
  } catch (const PrecisionError& e) {
    throw InvalidArgument(ErrorKind::kBadWeight, "no k best paths can be found from " +
                                                     quoted(fromName) + " to " + quoted(toName) +
                                                     ": " + e.what() + ", near the arc " +
                                                     arcText(e.arc));
  } catch (const InfinitePathsError& e) {
    throw InvalidArgument(
        ErrorKind::kInfinitePaths,
        "infinitely many paths from " + quoted(fromName) + " to " + quoted(toName) +
            " cost at most the bound: a cycle of total weight 0 through the arc " + arcText(e.arc) +
            " can be walked any number of times; give a finite 'k' or a lower 'max_cost'");
  }
}

std::string nameMark(int node) { return "\x1f" + std::to_string(node) + "\x1f"; }

// Gives one entry per mark, repeats included, because replaceMarks() uses up one name per mark:
// marks of 3, 12 and 3 give {3, 12, 3}. A mark without its closing byte ends the list.
std::vector<int> markedNodes(const std::string& message) {
  std::vector<int> nodes;
  for (std::size_t at = message.find('\x1f'); at != std::string::npos;) {
    const std::size_t end = message.find('\x1f', at + 1);
    if (end == std::string::npos) break;
    nodes.push_back(std::stoi(message.substr(at + 1, end - at - 1)));
    at = message.find('\x1f', end + 1);
  }
  return nodes;
}

std::string replaceMarks(const std::string& message, const std::vector<const char*>& names) {
  std::string out;
  std::size_t i = 0, from = 0;
  // The search runs over message, not out, so a name put in is never itself scanned for marks.
  // When names run out, the last append copies the rest with its marks still in place.
  for (std::size_t at = message.find('\x1f'); at != std::string::npos && i < names.size();) {
    const std::size_t end = message.find('\x1f', at + 1);
    out.append(message, from, at - from).append(names[i++]);
    from = end + 1;
    at = message.find('\x1f', from);
  }
  return out.append(message, from, std::string::npos);
}

ResultSizeError::ResultSizeError(double limit)
    : std::length_error(resultSizeMessage(limit)), KindOfError{ErrorKind::kTooLarge} {}

void refuseEveryWalk(int start, int target, const char* const* names) {
  // The quotes stand outside the mark, so a name put in later appears quoted too.
  auto text = [&](int v) { return "\"" + (names ? std::string(names[v]) : nameMark(v)) + "\""; };
  throw InvalidArgument(
      ErrorKind::kInfinitePaths,
      "infinitely many paths lead from " + text(start) + " to " + text(target) +
          ": a cycle lies on the way, and 'k = Inf' needs a finite 'max_cost' there (or " +
          "'simple = TRUE')");
}
