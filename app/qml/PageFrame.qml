import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Scrivela

// A page pushed above the dashboard: the indigo title bar with the back arrow, the page's title
// and its actions. The back arrow, Escape and Alt+Left close the page without a result; the
// page closes itself with one through `inchide`. A page with edits to lose intercepts the back
// request and closes itself once the user agrees.
Page {
    id: frame
    // The number the navigator gave this page when it was pushed.
    property int pagina: -1
    property string titlu
    property color barColor: Theme.indigo
    default property alias body: content.data
    property alias actions: actionRow.data

    // A page that must ask before it closes handles the back request itself.
    property bool interceptBack: false
    // The page on top of the stack, from the moment it starts coming in (or, outside a stack,
    // shown): its keys work, also those pressed while it slides in.
    readonly property bool onView: StackView.view ? StackView.status === StackView.Active
                                                    || StackView.status === StackView.Activating
                                                  : visible
    signal backRequested()

    function inchide(result) { Shell.pop(pagina, result) }
    function inapoi() {
        if (interceptBack)
            backRequested()
        else
            inchide(undefined)
    }

    header: ToolBar {
        Material.background: frame.barColor
        Material.foreground: "white"
        RowLayout {
            anchors.fill: parent
            spacing: 8
            ToolButton {
                objectName: "backButton"
                contentItem: Icon { name: "arrowLeft"; color: "white"; Accessible.ignored: true }
                ToolTip.visible: hovered
                ToolTip.text: "Înapoi"
                Accessible.name: "Înapoi"
                Accessible.onPressAction: clicked()
                onClicked: frame.inapoi()
            }
            Label {
                objectName: "pageTitle"
                text: frame.titlu
                textFormat: Text.PlainText
                font.bold: true
                font.pointSize: 16
                color: "white"
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            RowLayout {
                id: actionRow
                spacing: 0
            }
        }
    }

    Item {
        id: content
        anchors.fill: parent
    }

    Shortcut {
        sequences: KeyMap.sequences("back")
        enabled: frame.onView
        onActivated: frame.inapoi()
    }
}
