#pragma once
// Catches the web pages the program asks the desktop to open, for the time it lives, instead
// of starting a browser.
#include <QList>
#include <QObject>
#include <QUrl>

namespace limnara::testing {

class OpenedPages : public QObject {
  Q_OBJECT
 public:
  OpenedPages();
  ~OpenedPages() override;
  QList<QUrl> pages;

 public slots:
  void Open(const QUrl& url);
};

}  // namespace limnara::testing
