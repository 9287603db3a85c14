/*
 * Adds a colour list to a QFontDialog and ties it to the dialog's sample text. The constructor
 * searches the dialog's child widgets for a place to put the list and repaints the sample at each
 * change of selection; setColor and color carry the colour in and out through the list's item
 * data, while the entry's text is only for show.
 */
#include "localisation/FontColorChoice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>

namespace kiv {
namespace {

struct NamedColor {
    const char* name;
    QRgb rgb;
};

constexpr NamedColor BasicColors[] = {
    {"Black", 0x000000}, {"Maroon", 0x800000}, {"Green", 0x008000}, {"Olive", 0x808000},
    {"Navy", 0x000080},  {"Purple", 0x800080}, {"Teal", 0x008080},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0xFF0000},   {"Lime", 0x00FF00},  {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},  {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF}, {"White", 0xFFFFFF},
};

QIcon swatch(const QColor& color) {
    QPixmap pixmap(16, 12);
    pixmap.fill(color);
    return QIcon(pixmap);
}

}  // namespace

FontColorChoice::FontColorChoice(QFontDialog* dialog) {
    // Beside strike-out and underline when the dialog has its effects group.
    QWidget* effects = nullptr;
    // A group is recognised by its check box and layout, not by its title, which may be
    // translated. If several match, the last one is used.
    for (QGroupBox* group : dialog->findChildren<QGroupBox*>())
        if (group->findChild<QCheckBox*>() && group->layout()) effects = group;
    QWidget* host = effects ? effects : dialog;
    m_box = new QComboBox(host);
    m_box->setObjectName(QStringLiteral("FontColorCombo"));
    for (const NamedColor& c : BasicColors) m_box->addItem(swatch(QColor(c.rgb)), QString::fromLatin1(c.name), QColor(c.rgb));
    auto* label = new QLabel(QStringLiteral("Colo&r:"), host);
    label->setBuddy(m_box);
    if (QLayout* layout = host->layout()) {
        layout->addWidget(label);
        layout->addWidget(m_box);
    }
    // The dialog's sample is the one edit that sits in a group of its own.
    for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
        if (!qobject_cast<QGroupBox*>(edit->parentWidget())) continue;
        // The edit is the context object, so the connection ends with it. The lambda also holds
        // this, so this object must outlive any change of selection in the box.
        QObject::connect(m_box, &QComboBox::currentIndexChanged, edit, [this, edit] { applyTo(edit, color()); });
    }
}

QColor FontColorChoice::color() const {
    return m_box->currentData().value<QColor>();
}

void FontColorChoice::setColor(const QColor& color) {
    int index = m_box->findData(color);
    if (index < 0) {
        m_box->addItem(swatch(color), color.name(), color);
        // The new entry is the last: added to the sixteen basic colours it gets index 16.
        index = m_box->count() - 1;
    }
    m_box->setCurrentIndex(index);
}

void FontColorChoice::applyTo(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) palette.setColor(group, QPalette::Text, color);
    widget->setPalette(palette);
}

}  // namespace kiv
