// The main window's controls, where they stand and how they are reached: the
// one table of the six fields, their captions, the tab order and the keys.

#include "Main.h"

#include "CheckLight.h"
#include "CircuitBoard.h"
#include "FormFont.h"
#include "Lettering.h"
#include "ScreenPlacement.h"

#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include <utility>

namespace ui {
namespace {

// The six fields, each with the caption lettered on the board beside it or, for
// the type legend, below it. A screen reader gets the caption beside a field as
// its label, the legend below as its description, and a name from the field.
enum class CaptionSide { Beside, Below };
struct Caption {
    const char* text;
    CaptionSide side;
};

} // namespace

struct FieldRow {
    cart::Field field;
    QLineEdit* TMainForm::*member;
    const char* name;
    QRect place;
    const char* accessibleName;
    QList<Caption> captions;
};

namespace {

template <typename Control>
Control* Place(QWidget* parent, const char* name, const QRect& geometry, const QString& text) {
    auto* control = new Control(text, parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(geometry);
    return control;
}

// Captions beside a field end at x = 195 on its row; a legend starts under it.
QRect CaptionPlace(const QRect& field, CaptionSide side, const QSize& textSize) {
    constexpr int left = 40;
    constexpr int right = 195;
    constexpr int legendHeight = 17;
    return side == CaptionSide::Beside
               ? QRect(left, field.top(), right - left, field.height())
               : QRect(field.left(), field.bottom() + 1, textSize.width(), legendHeight);
}

QLineEdit* PlaceField(QWidget* parent, const FieldRow& row) {
    auto* edit =
        Place<QLineEdit>(parent, row.name, row.place, QString::fromLatin1(cart::Placeholder));
    edit->setAccessibleName(QString::fromLatin1(row.accessibleName));
    return edit;
}

// Made after every control, so that the labels stay out of the controls' focus
// chain, and stacked under them, as lettering on the board is.
void PlaceCaptions(QWidget* parent, const FieldRow& row, QLineEdit* edit, QWidget* lowestControl) {
    for (const Caption& caption : row.captions) {
        auto* label = new Lettering(QString::fromLatin1(caption.text), parent);
        label->setAlignment(caption.side == CaptionSide::Beside ? Qt::AlignRight | Qt::AlignVCenter
                                                                : Qt::AlignLeft | Qt::AlignVCenter);
        label->setGeometry(CaptionPlace(row.place, caption.side, label->sizeHint()));
        if (caption.side == CaptionSide::Beside) {
            label->setBuddy(edit);
        } else {
            edit->setAccessibleDescription(label->text());
        }
        label->stackUnder(lowestControl);
    }
}

} // namespace

std::span<const FieldRow> TMainForm::FieldRows() {
    using enum CaptionSide;
    using cart::Field;
    // One row a field, as a table reads.
    // clang-format off
    static const FieldRow rows[] = {
        {Field::CartName,     &TMainForm::CartName,     "CartName",     {200, 88, 161, 21},
         "Cart Name",  {{"Cart Name :", Beside}}},
        {Field::CartFileName, &TMainForm::CartFileName, "CartFileName", {200, 64, 201, 21},
         "Filename",   {{"Filename :", Beside}}},
        {Field::CheckSum,     &TMainForm::CheckSum,     "CheckSum",     {200, 152, 161, 21},
         "Checksum",   {{"Checksum :", Beside}}},
        {Field::CartType,     &TMainForm::CartType,     "CartType",     {200, 112, 49, 21},
         "Cart Type",  {{"Cart Type :", Beside}, {"(128 = CGB)", Below}}},
        {Field::SGBType,      &TMainForm::SGBType,      "SGBType",      {312, 112, 49, 21},
         "SGB Type",   {{"(3 = SGB, 0 = GB)", Below}}},
        {Field::Complement,   &TMainForm::Complement,   "Complement",   {200, 176, 49, 21},
         "Complement", {{"Complement :", Beside}}},
    };
    // clang-format on
    return rows;
}

QLineEdit* TMainForm::EditFor(cart::Field field) const {
    for (const FieldRow& row : FieldRows()) {
        if (row.field == field) {
            return this->*row.member;
        }
    }
    Q_UNREACHABLE();
}

TMainForm::TMainForm(FailureBox showFailure, PathQuestion askPath)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      showFailure_(std::move(showFailure)), askPath_(std::move(askPath)) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Romwick"));
    setFont(FormFont());
    setFixedSize(561, 323);
    new ScreenPlacement(this, {218, 204});

    Image1 = new CircuitBoard(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 561, 329);

    Button1 = Place<QPushButton>(this, "Button1", {8, 40, 75, 25}, QStringLiteral("Load Cart"));
    Button1->setToolTip(QStringLiteral("Loads a GB or CGB cart !"));
    Button2 = Place<QPushButton>(this, "Button2", {8, 72, 75, 25}, QStringLiteral("Save Cart"));
    Button2->setToolTip(QStringLiteral("Writes the cart to specified file on disk !"));
    for (const FieldRow& row : FieldRows()) {
        this->*row.member = PlaceField(this, row);
    }
    CartName->setMaxLength(int(cart::TitleLength));
    Button3 = Place<QPushButton>(this, "Button3", {368, 152, 49, 17}, QStringLiteral("Calc"));
    Button3->setAccessibleDescription(
        QStringLiteral("Computes a correct header complement and global checksum"));
    Button4 = Place<QPushButton>(this, "Button4", {8, 304, 17, 17}, QStringLiteral("?"));
    Button4->setAccessibleName(QStringLiteral("Info"));
    Button4->setAccessibleDescription(QStringLiteral("Shows the about document"));
    for (const FieldRow& row : FieldRows()) {
        PlaceCaptions(this, row, this->*row.member, Button1);
    }
    // On the board under "Calc", clear of every control and caption.
    Light = new CheckLight(this);
    Light->setObjectName(QStringLiteral("Light"));
    Light->setGeometry(384, 178, 18, 18);

    const QList<QWidget*> tabOrder = {Button1, Button2,  CartName, CartFileName, CheckSum,
                                      Button3, CartType, SGBType,  Complement,   Button4};
    for (qsizetype i = 1; i < tabOrder.size(); ++i) {
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }
    Button1->setFocus();

    const std::pair<QPushButton*, void (TMainForm::*)()> handlers[] = {
        {Button1, &TMainForm::Button1Click},
        {Button2, &TMainForm::Button2Click},
        {Button3, &TMainForm::Button3Click},
        {Button4, &TMainForm::Button4Click}};
    for (const auto& [button, handler] : handlers) {
        connect(button, &QPushButton::clicked, this,
                [this, handler] { RunHandler([this, handler] { (this->*handler)(); }); });
    }

    // A cart dropped anywhere on the window, and keys that work whichever control has the focus.
    setAcceptDrops(true);
    for (const FieldRow& row : FieldRows()) {
        (this->*row.member)->installEventFilter(this);
    }
    const std::pair<QKeySequence, QPushButton*> keys[] = {
        {Qt::CTRL | Qt::Key_O, Button1}, {Qt::CTRL | Qt::Key_S, Button2}, {Qt::Key_F1, Button4}};
    for (const auto& [key, button] : keys) {
        connect(new QShortcut(key, this), &QShortcut::activated, button, &QPushButton::click);
    }
    connect(new QShortcut(Qt::CTRL | Qt::Key_Q, this), &QShortcut::activated, this,
            &QWidget::close);
    connect(new QShortcut(Qt::CTRL | Qt::Key_R, this), &QShortcut::activated, this,
            &TMainForm::ReportRequested);
    connect(Light, &CheckLight::Clicked, this, &TMainForm::ReportRequested);
}

} // namespace ui
