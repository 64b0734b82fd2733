// The last search's result (see search_result.h).
#include "data/search_result.h"

#include <optional>

namespace sarnovax {
namespace {
std::optional<SearchResult>& Last() {
    static std::optional<SearchResult> last;
    return last;
}
}  // namespace

void RememberSearchResult(SearchResult result) { Last() = std::move(result); }
const SearchResult* LastSearchResult() { return Last() ? &*Last() : nullptr; }

}  // namespace sarnovax
