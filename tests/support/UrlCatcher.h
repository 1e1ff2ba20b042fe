#pragma once

// Stands in for the desktop's browser and mail program: keeps every address
// handed to QDesktopServices for the schemes it is set for.

#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace tresoria::test {

class UrlCatcher final : public QObject {
  Q_OBJECT

 public:
  QStringList opened;  // fully encoded

 public slots:
  void open(const QUrl& url) { opened << url.toString(QUrl::FullyEncoded); }
};

}  // namespace tresoria::test
