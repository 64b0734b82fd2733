// FindByWords: one pass over each table, every text folded once and
// searched for every term; per sermon the best place each term was found.
#include "data/word_finder.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <unordered_map>

#include "data/message_text.h"

namespace sarnovax {
namespace {

using finder_detail::Trimmed;

// Windows-1252 folded: lower case, accents dropped (ligatures to their
// first letter), every other byte as it is.
const std::array<char, 256>& FoldTable() {
    static const std::array<char, 256> table = [] {
        std::array<char, 256> t{};
        for (int c = 0; c < 256; ++c) t[static_cast<size_t>(c)] = static_cast<char>(c);
        for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<size_t>(c)] = static_cast<char>(c - 'A' + 'a');
        // Each group: the bytes that fold to its last letter.
        const char* const kLetters[] = {
            "\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xE0\xE1\xE2\xE3\xE4\xE5\xE6" "a",
            "\xC7\xE7" "c",
            "\xC8\xC9\xCA\xCB\xE8\xE9\xEA\xEB" "e",
            "\xCC\xCD\xCE\xCF\xEC\xED\xEE\xEF" "i",
            "\xD0\xF0" "d",
            "\xD1\xF1" "n",
            "\xD2\xD3\xD4\xD5\xD6\xD8\xF2\xF3\xF4\xF5\xF6\xF8\x8C\x9C" "o",
            "\xD9\xDA\xDB\xDC\xF9\xFA\xFB\xFC" "u",
            "\xDD\xFD\xFF\x9F" "y",
            "\xDE\xFE" "t",
            "\xDF\x8A\x9A" "s",
            "\x8E\x9E" "z",
        };
        for (const char* group : kLetters) {
            const size_t n = std::strlen(group);
            for (size_t i = 0; i + 1 < n; ++i) t[static_cast<unsigned char>(group[i])] = group[n - 1];
        }
        return t;
    }();
    return table;
}

// Where a term was found; the place's number is how much it counts.
const char* WhereName(int weight) {
    switch (static_cast<WordPlace>(weight)) {
        case WordPlace::Title: return "Title";
        case WordPlace::Theme: return "Theme";
        case WordPlace::Occasion: return "Occasion";
        case WordPlace::Reference: return "Passage";
        case WordPlace::Resource: return "Resource";
        case WordPlace::Comment: break;
    }
    return "Comment";
}

struct Found {
    std::vector<int> best;     // per term: the best weight it was found at, 0 none
    int contextWeight = 0;
    std::string context;       // the best place's text around the term, as stored
    bool sermonSeen = false;   // the sermon's own record was among the texts
    SermonHit hit;             // its title, date, occasion and theme
};

// A few words either side of the hit, as stored.
std::string InContext(std::string_view text, size_t at, size_t length) {
    constexpr size_t kSide = 40;
    size_t from = at > kSide ? at - kSide : 0;
    size_t to = std::min(text.size(), at + length + kSide);
    while (from > 0 && from < at && text[from - 1] != ' ') ++from;
    while (to < text.size() && to > at + length && text[to] != ' ') --to;
    std::string out;
    if (from > 0) out += "...";
    for (char c : text.substr(from, to - from)) out.push_back(c == '\r' || c == '\n' ? ' ' : c);
    if (to < text.size()) out += "...";
    return out;
}

// One folded term, looked for in text as stored: a Boyer-Moore-Horspool
// search whose comparisons and shifts fold each byte they look at, so a
// text is neither copied nor folded as a whole, and a long term skips most
// of its bytes unseen.
class FoldedSearch {
public:
    explicit FoldedSearch(const std::string& term) : term_(term) {
        const auto& fold = FoldTable();
        const size_t m = term_.size();
        std::array<size_t, 256> folded;
        folded.fill(m);
        for (size_t j = 0; j + 1 < m; ++j) folded[static_cast<unsigned char>(term_[j])] = m - 1 - j;
        for (int b = 0; b < 256; ++b) shift_[static_cast<size_t>(b)] = folded[static_cast<unsigned char>(fold[static_cast<size_t>(b)])];
    }

    // Where the term first begins in text, or npos.
    size_t In(std::string_view text) const {
        const auto& fold = FoldTable();
        const size_t m = term_.size(), n = text.size();
        if (m == 0 || m > n) return std::string_view::npos;
        const auto* t = reinterpret_cast<const unsigned char*>(text.data());
        for (size_t i = 0; i + m <= n; i += shift_[t[i + m - 1]]) {
            size_t j = m;
            while (j > 0 && fold[t[i + j - 1]] == term_[j - 1]) --j;
            if (j == 0) return i;
        }
        return std::string_view::npos;
    }

private:
    std::string term_;
    std::array<size_t, 256> shift_;
};

class Search {
public:
    explicit Search(std::vector<std::string> terms) : terms_(std::move(terms)) {
        for (const std::string& t : terms_) searchers_.emplace_back(t);
    }

    // Looks for every term in one text. A sermon's own texts come last and
    // together (word_texts.h): once they are all seen, a sermon any of whose
    // texts matched takes its details from them.
    void Look(const WordText& t) {
        const int weight = static_cast<int>(t.place);
        if (IsSermonsOwn(t.place)) Own(t);
        Found* found = nullptr;
        for (size_t i = 0; i < terms_.size(); ++i) {
            const size_t at = searchers_[i].In(t.text);
            if (at == std::string_view::npos) continue;
            if (found == nullptr) found = &FoundFor(t.title);
            if (found->best[i] < weight) found->best[i] = weight;
            if (found->contextWeight < weight) {
                found->contextWeight = weight;
                found->context = InContext(t.text, at, terms_[i].size());
            }
        }
    }

    WordHits Result(int32_t error, bool cancelled) {
        Settle();
        WordHits out;
        out.error = error;
        out.cancelled = cancelled;
        std::array<std::string, static_cast<size_t>(WordPlace::Title) + 1> placeNames;
        for (size_t w = 1; w < placeNames.size(); ++w) placeNames[w] = Message(WhereName(static_cast<int>(w)));
        std::vector<std::pair<int, SermonHit>> scored;
        for (auto& [key, f] : found_) {
            // Every term, and a sermon to show (a comment may outlive its sermon).
            if (!f.sermonSeen || std::find(f.best.begin(), f.best.end(), 0) != f.best.end()) continue;
            SermonHit hit = std::move(f.hit);
            hit.matched = Message("%1: %2", {placeNames[static_cast<size_t>(f.contextWeight)], f.context});
            int score = 0;
            for (int w : f.best) score += 1 << (3 * w);   // one title hit outweighs many comment hits
            scored.emplace_back(score, std::move(hit));
        }
        std::sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) {
            if (a.first != b.first) return a.first > b.first;
            if (a.second.date != b.second.date) return a.second.date > b.second.date;
            return a.second.title < b.second.title;
        });
        for (auto& [score, hit] : scored) out.hits.push_back(std::move(hit));
        return out;
    }

private:
    // The current sermon's own texts, until the next sermon's begin.
    struct Own_ {
        bool any = false;
        int32_t date = 0;
        std::string title, occasion, theme;
    };

    void Own(const WordText& t) {
        if (!own_.any || t.title != own_.title) {
            Settle();
            own_.any = true;
            own_.title.assign(t.title);
            own_.date = t.date;
            own_.occasion.clear();
            own_.theme.clear();
        }
        if (t.place == WordPlace::Occasion) own_.occasion.assign(t.text);
        else if (t.place == WordPlace::Theme) own_.theme.assign(t.text);
    }

    // The sermon whose own texts were the last seen gives its details to
    // its hit; of sermons whose titles the key takes for the same, the first.
    void Settle() {
        if (!own_.any) return;
        own_.any = false;
        if (found_.empty()) return;
        finder_detail::FoldInto(own_.title, key_);   // key_'s room serves every sermon
        auto it = found_.find(key_);
        if (it == found_.end() || it->second.sermonSeen) return;
        Found& f = it->second;
        f.sermonSeen = true;
        f.hit.title = own_.title;
        f.hit.date = own_.date;
        f.hit.occasion = own_.occasion;
        f.hit.theme = own_.theme;
    }

    Found& FoundFor(std::string_view title) {
        auto [it, added] = found_.try_emplace(finder_detail::Folded(title));
        if (added) it->second.best.assign(terms_.size(), 0);
        return it->second;
    }

    std::vector<std::string> terms_;
    std::vector<FoldedSearch> searchers_;
    std::unordered_map<std::string, Found> found_;
    Own_ own_;
    std::string key_;
};

}  // namespace

size_t FindFoldedTerm(std::string_view text, const std::string& term) { return FoldedSearch(term).In(text); }

std::string FoldText(std::string_view text) {
    std::string out(text);
    const auto& fold = FoldTable();
    for (char& c : out) c = fold[static_cast<unsigned char>(c)];
    return out;
}

std::vector<std::string> QueryTerms(std::string_view query) {
    std::vector<std::string> terms;
    std::string term;
    bool quoted = false;
    auto finish = [&] {
        const size_t first = term.find_first_not_of(' ');
        if (first != std::string::npos) {
            std::string t = FoldText(term.substr(first, term.find_last_not_of(' ') - first + 1));
            if (std::find(terms.begin(), terms.end(), t) == terms.end()) terms.push_back(std::move(t));
        }
        term.clear();
    };
    for (char c : query) {
        if (c == '"') {
            finish();
            quoted = !quoted;
        } else if (!quoted && (c == ' ' || c == '\t' || c == ',')) {
            finish();
        } else {
            term.push_back(c);
        }
    }
    finish();
    return terms;
}

WordHits FindByWords(std::string_view query, const std::function<bool(int, int)>& progress) {
    std::vector<std::string> terms = QueryTerms(query);
    if (terms.empty()) return {};
    Search search(std::move(terms));
    const WordTextsOutcome read = EachWordText(
        [&search](const WordText& t) { search.Look(t); },
        progress);
    WordHits out = search.Result(read.error, read.cancelled);
    out.keptForNext = read.keptNow && !read.fromKept;
    return out;
}

}  // namespace sarnovax
