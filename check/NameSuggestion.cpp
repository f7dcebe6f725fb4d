// The closest known name to a misspelt one: a small edit distance, letter case aside.
#include "NameSuggestion.h"

#include <algorithm>

#include "AsciiCase.h"
namespace {

// At most this many letters wrong, missing or extra.
const size_t kFarthestSuggestion = 2;

size_t EditDistance(const std::string &left, const std::string &right)
{
    // Two rows are enough: previous[j] is the distance from the letters of left handled so far to
    // the first j letters of right. Two swapped letters cost 2, so "nmae" is still near enough to
    // "name".
    std::vector<size_t> previous(right.size() + 1);
    std::vector<size_t> current(right.size() + 1);
    for (size_t j = 0; j <= right.size(); ++j)
        previous[j] = j;
    for (size_t i = 1; i <= left.size(); ++i) {
        current[0] = i;
        for (size_t j = 1; j <= right.size(); ++j) {
            size_t substitution = previous[j - 1] + (left[i - 1] == right[j - 1] ? 0 : 1);
            current[j] = std::min(std::min(previous[j] + 1, current[j - 1] + 1), substitution);
        }
        // The finished row becomes previous, which is why the result is read from there, also when
        // left is empty.
        previous.swap(current);
    }
    return previous[right.size()];
}

}  // namespace

std::string LikelyMeant(const std::string &text, const std::vector<std::string> &known)
{
    std::string best;
    // Starting at 3 admits distances up to 2. On a tie the earlier name stays, so the order of
    // known matters.
    size_t bestDistance = kFarthestSuggestion + 1;
    for (const std::string &name : known) {
        size_t distance = EditDistance(AsciiLowered(text), AsciiLowered(name));
        if (distance < bestDistance) {
            best = name;
            bestDistance = distance;
        }
    }
    return best;
}

std::string Suggestion(const std::string &text, const std::vector<std::string> &known)
{
    std::string meant = LikelyMeant(text, known);
    return meant.empty() ? std::string() : " (did you mean " + meant + "?)";
}

