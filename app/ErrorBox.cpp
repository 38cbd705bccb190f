// The box that every failed action ends in, its message fitted to the screen.

#include "ErrorBox.h"

#include "IoErrorText.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>

#include <algorithm>

namespace shell {
namespace {

const QChar Ellipsis(0x2026);

// A type field holds up to 32767 characters, all of which the message quotes:
// a word too wide for the box is shortened in its middle, and so is a text that
// would wrap onto more lines than the screen has room for. Anything that fits is
// left as it is.
QString FitToScreen(const QString& text, const QFontMetrics& metrics, const QSize& screen) {
    const int widest = screen.width() / 2;
    static const QRegularExpression word(QStringLiteral("\\S+"));
    QString fitted;
    qsizetype done = 0;
    for (const QRegularExpressionMatch& match : word.globalMatch(text)) {
        fitted += text.mid(done, match.capturedStart() - done);
        const QString piece = match.captured();
        fitted += metrics.horizontalAdvance(piece) > widest
                      ? metrics.elidedText(piece, Qt::ElideMiddle, widest)
                      : piece;
        done = match.capturedEnd();
    }
    fitted += text.mid(done);

    const qsizetype maxLines = std::max(1, screen.height() / 2 / metrics.lineSpacing());
    // The box wraps at about 500 pixels on a wide screen, at half the width on a narrow one.
    const int wrapAt = std::max(1, std::min(widest, 500));
    const qsizetype lines =
        fitted.count(QLatin1Char('\n')) + 1 + metrics.horizontalAdvance(fitted) / wrapAt;
    if (lines <= maxLines) {
        return fitted;
    }
    const qsizetype keep = fitted.size() * maxLines / lines / 2;
    return fitted.left(keep) + Ellipsis + fitted.right(keep);
}

} // namespace

QString ErrorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) {
        return message + QLatin1Char('.');
    }
    return message;
}

QString ErrorCodeText(int errorCode) {
    // The command line gives the same words, from the core.
    return QString::fromLocal8Bit(cart::ErrorCodeWords(errorCode));
}

void ShowErrorBox(const QString& message, int errorCode) {
    // Parented for its place on screen; modal for the whole program.
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), QString(),
                    QMessageBox::Ok, QApplication::activeWindow());
    // The message quotes what the user typed: never markup, never a picture to load.
    box.setTextFormat(Qt::PlainText);
    box.setText(FitToScreen(ErrorBoxText(message), box.fontMetrics(),
                            box.screen()->availableGeometry().size()));
    if (const QString words = ErrorCodeText(errorCode); !words.isEmpty()) {
        box.setInformativeText(words);
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setTextFormat(Qt::PlainText);
            QFont smaller = label->font();
            if (smaller.pointSizeF() > 0) {
                smaller.setPointSizeF(smaller.pointSizeF() * 0.85);
            } else {
                smaller.setPixelSize(smaller.pixelSize() * 85 / 100);
            }
            label->setFont(smaller);
        }
    }
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace shell
