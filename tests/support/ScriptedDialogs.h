#pragma once

// Answers every message box and file dialog of a program from a script, and
// records what was shown, so modal paths run headless.

#include "dialogs/Dialogs.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

namespace tresoria::test {

class ScriptedDialogs final : public Dialogs {
 public:
  enum class Kind { Error, Warning, Information, Confirm, Choice };
  struct Message {
    Kind kind;
    QString text;
  };

  // What each file dialog was opened with: its caption, the proposed path or
  // folder, and its filter.
  struct FileRequest {
    QString caption;
    QString start;
    QString filter;
  };

  std::vector<Message> shown;
  std::vector<FileRequest> fileRequests;
  std::deque<bool> confirmAnswers;  // empty: No
  std::deque<int> choiceAnswers;    // empty: the last answer, as Escape gives
  // The answers each choice offered, and the one it had by default.
  std::vector<QStringList> choicesOffered;
  std::vector<int> choiceDefaults;
  std::deque<QString> fileAnswers;          // empty: cancelled
  std::deque<QStringList> manyFileAnswers;  // empty: cancelled
  std::deque<int> filterAnswers;            // empty: the first filter
  // Runs while each message box is up, as a real box takes the focus.
  std::function<void()> whileShown;

  void error(QWidget*, const QString& text) override { show(Kind::Error, text); }
  void warning(QWidget*, const QString& text) override { show(Kind::Warning, text); }
  void information(QWidget*, const QString& text) override { show(Kind::Information, text); }
  bool confirm(QWidget*, const QString& text, bool) override {
    show(Kind::Confirm, text);
    return Next(confirmAnswers, false);
  }
  int choose(QWidget*, const QString& text, const QString&, const QStringList& answers,
             int defaultAnswer) override {
    choicesOffered.push_back(answers);
    choiceDefaults.push_back(defaultAnswer);
    show(Kind::Choice, text);
    return Next(choiceAnswers, static_cast<int>(answers.size()) - 1);
  }
  QString openFile(QWidget*, const QString& caption, const QString& folder,
                   const QString& filter) override {
    fileRequests.push_back({caption, folder, filter});
    return Next(fileAnswers, QString());
  }
  QString openFileOfType(QWidget*, const QString& caption, const QString& folder,
                         const QStringList& filters, int& chosen) override {
    fileRequests.push_back({caption, folder, filters.join(QStringLiteral(";;"))});
    chosen = Next(filterAnswers, 0);
    return Next(fileAnswers, QString());
  }
  QStringList openFiles(QWidget*, const QString& caption, const QString& folder,
                        const QString& filter) override {
    fileRequests.push_back({caption, folder, filter});
    return Next(manyFileAnswers, QStringList());
  }
  QString saveFile(QWidget*, const QString& caption, const QString& path,
                   const QString& filter) override {
    fileRequests.push_back({caption, path, filter});
    return Next(fileAnswers, QString());
  }
  QString pickFolder(QWidget*, const QString& caption, const QString& folder) override {
    fileRequests.push_back({caption, folder, {}});
    return Next(fileAnswers, QString());
  }

  QString pickFile(QWidget*, const QString& caption, const QString& path,
                   const QString& filter) override {
    fileRequests.push_back({caption, path, filter});
    return Next(fileAnswers, QString());
  }

  QStringList texts() const {
    QStringList all;
    for (const Message& message : shown) {
      all << message.text;
    }
    return all;
  }
  QString last() const { return shown.empty() ? QString() : shown.back().text; }
  void clear() { shown.clear(); }

 private:
  void show(Kind kind, const QString& text) {
    shown.push_back({kind, text});
    if (whileShown) {
      whileShown();
    }
  }

  template <typename T>
  static T Next(std::deque<T>& queue, T fallback) {
    if (queue.empty()) {
      return fallback;
    }
    T value = queue.front();
    queue.pop_front();
    return value;
  }
};

}  // namespace tresoria::test
