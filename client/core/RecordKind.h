#pragma once

namespace tresoria {

// The four kinds of record, one per page of the main window.
enum class RecordKind { Web, Card, BankAccount, Computer };

}  // namespace tresoria

namespace tresoria::what_action {

// What the next editor is opened for (the main window's WhatAction).
inline constexpr int kAdd = 1;
inline constexpr int kEdit = 2;
inline constexpr int kCopy = 4;

}  // namespace tresoria::what_action
