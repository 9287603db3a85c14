// Qt Designer plugin for the program's own widgets, so that Designer places them and shows
// their properties. Designer stores a property only when it differs from the widget's
// default (the reset of Protocol and ActiveColor restores it); the layout below marks Url
// as set, so that it is always stored.
#include "about/BitBtn.h"
#include "about/KivUrl.h"

#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

namespace {

// One widget class as Designer sees it. It answers from the strings and the factory it was built
// with, so another widget needs one more entry in KivWidgets and no new class.
class WidgetEntry : public QObject, public QDesignerCustomWidgetInterface {
    Q_OBJECT
    Q_INTERFACES(QDesignerCustomWidgetInterface)
public:
    using Factory = QWidget* (*)(QWidget*);
    WidgetEntry(QString name, QString header, QString xml, Factory factory, QObject* parent)
        : QObject(parent), m_name(std::move(name)), m_header(std::move(header)), m_xml(std::move(xml)),
          m_factory(factory) {}

    QString name() const override { return m_name; }
    // Entries with the same group stand under one heading in Designer's widget box.
    QString group() const override { return QStringLiteral("KIV Editor"); }
    QIcon icon() const override { return {}; }
    QString toolTip() const override { return {}; }
    QString whatsThis() const override { return {}; }
    bool isContainer() const override { return false; }
    // The path ends up in an #include of the code generated from a form, so it must resolve on the
    // include path of the program that uses the form.
    QString includeFile() const override { return m_header; }
    // The class named in this XML must be the one name() returns, as Designer matches the two.
    QString domXml() const override { return m_xml; }
    QWidget* createWidget(QWidget* parent) override { return m_factory(parent); }

private:
    QString m_name, m_header, m_xml;
    // A plain function pointer, so the lambdas given to it cannot capture anything.
    Factory m_factory;
};

// Designer loads the plugin by its interface ID and asks customWidgets for the entries.
class KivWidgets : public QObject, public QDesignerCustomWidgetCollectionInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetCollectionInterface")
    Q_INTERFACES(QDesignerCustomWidgetCollectionInterface)
public:
    // Only the entries are made here; a widget comes into being when Designer calls createWidget.
    explicit KivWidgets(QObject* parent = nullptr) : QObject(parent) {
        // The address fills %1 and the cursor number %2, in the order of the arg calls.
        m_widgets << new WidgetEntry(
            QStringLiteral("kiv::TKivUrl"), QStringLiteral("about/KivUrl.h"),
            QStringLiteral("<ui language=\"c++\"><widget class=\"kiv::TKivUrl\" name=\"KivUrl\">"
                           "<property name=\"Url\"><string>%1</string></property>"
                           "<property name=\"Cursor\"><number>%2</number></property>"
                           "</widget></ui>")
                .arg(kiv::TKivUrl::DefaultAddress)
                .arg(kiv::crHand),
            [](QWidget* parent) -> QWidget* { return new kiv::TKivUrl(parent); }, this);
        // No property is set in this XML, so a newly placed button starts with the defaults of its
        // constructor.
        m_widgets << new WidgetEntry(
            QStringLiteral("kiv::TBitBtn"), QStringLiteral("about/BitBtn.h"),
            QStringLiteral("<ui language=\"c++\"><widget class=\"kiv::TBitBtn\" name=\"BitBtn\"/></ui>"),
            [](QWidget* parent) -> QWidget* { return new kiv::TBitBtn(parent); }, this);
    }
    QList<QDesignerCustomWidgetInterface*> customWidgets() const override { return m_widgets; }

private:
    // Does not own the entries: each is a QObject child of this collection and is deleted with it.
    QList<QDesignerCustomWidgetInterface*> m_widgets;
};

}  // namespace

#include "KivWidgets.moc"
