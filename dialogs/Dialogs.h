#pragma once

// Every message box and file dialog of a program goes through this interface,
// so each modal path can be answered by a script in headless tests.

#include <QString>
#include <QStringList>

class QWidget;

namespace tresoria {

class Dialogs {
 public:
  virtual ~Dialogs() = default;

  virtual void error(QWidget* parent, const QString& text) = 0;
  virtual void warning(QWidget* parent, const QString& text) = 0;
  virtual void information(QWidget* parent, const QString& text) = 0;
  // A warning with Yes and No; true for Yes.
  virtual bool confirm(QWidget* parent, const QString& text, bool yesIsDefault) = 0;
  // A warning whose buttons are `answers`, in that order, with `detail` under
  // the text. Returns the index of the answer chosen: `defaultAnswer` for
  // Return, the last one for Escape or a closed box.
  virtual int choose(QWidget* parent, const QString& text, const QString& detail,
                     const QStringList& answers, int defaultAnswer) = 0;

  // Empty text when the user cancels.
  virtual QString openFile(QWidget* parent, const QString& caption, const QString& folder,
                           const QString& filter) = 0;
  // As openFile, offering each of `filters` in turn; `chosen` gets the index
  // of the filter the file was picked under.
  virtual QString openFileOfType(QWidget* parent, const QString& caption, const QString& folder,
                                 const QStringList& filters, int& chosen) = 0;
  // Several files at once; an empty list when the user cancels.
  virtual QStringList openFiles(QWidget* parent, const QString& caption, const QString& folder,
                                const QString& filter) = 0;
  virtual QString saveFile(QWidget* parent, const QString& caption, const QString& path,
                           const QString& filter) = 0;
  virtual QString pickFolder(QWidget* parent, const QString& caption, const QString& folder) = 0;
  // A file to use, which need not exist yet: nothing is asked about one that does.
  virtual QString pickFile(QWidget* parent, const QString& caption, const QString& path,
                           const QString& filter) = 0;
};

// The real boxes and dialogs of the desktop.
class QtDialogs final : public Dialogs {
 public:
  void error(QWidget* parent, const QString& text) override;
  void warning(QWidget* parent, const QString& text) override;
  void information(QWidget* parent, const QString& text) override;
  bool confirm(QWidget* parent, const QString& text, bool yesIsDefault) override;
  int choose(QWidget* parent, const QString& text, const QString& detail,
             const QStringList& answers, int defaultAnswer) override;
  QString openFile(QWidget* parent, const QString& caption, const QString& folder,
                   const QString& filter) override;
  QString openFileOfType(QWidget* parent, const QString& caption, const QString& folder,
                         const QStringList& filters, int& chosen) override;
  QStringList openFiles(QWidget* parent, const QString& caption, const QString& folder,
                        const QString& filter) override;
  QString saveFile(QWidget* parent, const QString& caption, const QString& path,
                   const QString& filter) override;
  QString pickFolder(QWidget* parent, const QString& caption, const QString& folder) override;
  QString pickFile(QWidget* parent, const QString& caption, const QString& path,
                   const QString& filter) override;
};

}  // namespace tresoria
