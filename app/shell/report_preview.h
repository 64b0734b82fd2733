// REPORTPREVIEW: the on-screen preview of a report's pages,
// "REPORTPREVIEW$PREVIEWWINDOW", with page navigation, zoom, facing pages
// and a jump window. The window may be resized: the page or pages grow with
// it, each whole and in its shape; zoomed, the page fills the window's width
// and scrolls. The page list holds the page image names in page
// order. Leaves CallResponse 1 when the user chose "&Print!", else 2.
//
// Contract
//   Job:     the on-screen preview of a report's pages, with navigation and
//            zoom
//   Owns:    the window while it shows; the pages are the report's
//   Threads: procedure threads, one at a time under the runtime lock
//   Codes:   CallResponse 1 print, 2 not
#ifndef SARNOVAX_REPORT_PREVIEW_H
#define SARNOVAX_REPORT_PREVIEW_H

#include <string>
#include <vector>

namespace sarnovax {

void REPORTPREVIEW(const std::vector<std::string>& pages);

}  // namespace sarnovax

#endif
