import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// A section heading of a document form.
Label {
    Layout.fillWidth: true
    Layout.topMargin: 8
    font.pixelSize: 18
    font.bold: true
    Accessible.role: Accessible.Heading
}
