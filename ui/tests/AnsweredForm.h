#pragma once

// A main window for the tests, whose error boxes and file dialogs are answered
// from lists that the test holds.

#include "Main.h"

#include <QFileDialog>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

namespace ui::testing {

// Each failure's message goes to failures; each dialog takes the next of
// answers (none, as a cancel, once they run out), and its name goes to asked.
inline std::unique_ptr<TMainForm> MakeAnsweredForm(QStringList& failures,
                                                   QList<std::optional<QString>>& answers,
                                                   QStringList* asked = nullptr) {
    return std::make_unique<TMainForm>(
        [&failures](const QString& message, int) { failures << message; },
        [&answers, asked](QFileDialog& dialog) -> std::optional<QString> {
            if (asked) {
                *asked << dialog.objectName();
            }
            return answers.isEmpty() ? std::nullopt : answers.takeFirst();
        });
}

} // namespace ui::testing
