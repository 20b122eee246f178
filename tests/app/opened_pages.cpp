/*
 * Routes http and https addresses given to QDesktopServices into a list, through a slot found by
 * the name "Open", until destruction unregisters both.
 */
#include "opened_pages.h"

#include <QDesktopServices>

namespace limnara::testing {

OpenedPages::OpenedPages() {
  for (const char* scheme : {"http", "https"}) QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
}

OpenedPages::~OpenedPages() {
  for (const char* scheme : {"http", "https"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void OpenedPages::Open(const QUrl& url) { pages << url; }

}  // namespace limnara::testing
