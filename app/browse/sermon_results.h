// The result list of the find windows, and opening a found sermon's form.
//
// Contract
//   Job:     SermonResultList shows found sermons (passage_finder.h) in a
//            list control of a window: all hits are held in memory and shown
//            a page at a time, the list's scroll requests, thumb drags and
//            selections move over them; Enter or a double click on a row asks
//            to open it. OpenSermonForm runs the sermon form (View/Change) on
//            the calling thread on the sermon of a hit.
//   Owns:    the hits shown.
//   Threads: the procedure thread of the window.
//   Codes:   OpenSermonForm: false, with a message, when the sermon is no
//            longer in the catalogue; CallResponse is the form's answer.
#ifndef SARNOVAX_SERMON_RESULTS_H
#define SARNOVAX_SERMON_RESULTS_H

#include <cstdint>
#include <vector>

#include "data/passage_finder.h"
#include "tsrun_window.h"

namespace sarnovax {

// The list's columns: title, date, occasion, what matched.
extern const char* const kSermonResultFormat;

class SermonResultList {
public:
    SermonResultList(TesWindow window, int32_t field);

    void Show(std::vector<SermonHit> hits);
    // Handles an event of the list; true when it asks to open the selected
    // sermon (Enter, double click).
    bool OnEvent(int32_t event);
    // Asks for Enter and double clicks on the list.
    void AlertOpenKeys();

    const SermonHit* Selected() const;
    const std::vector<SermonHit>& Hits() const { return hits_; }

private:
    int Visible() const;
    void Paint();

    TesWindow window_;
    int32_t field_;
    std::vector<SermonHit> hits_;
    size_t top_ = 0;       // first hit shown
    size_t selected_ = 0;  // index of the selected hit
};

// Runs the sermon form on the hit's sermon; false (and a message) when the
// sermon is no longer in the catalogue. CallResponse is the form's answer.
bool OpenSermonForm(const SermonHit& hit);

}  // namespace sarnovax

#endif
