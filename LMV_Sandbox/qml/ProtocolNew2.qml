import QtQuick 2.15

// The wizard's short protocol form.
RegistryForm {
    kind: "protocol"
    mode: "new2"
    title: qsTr("Add a new protocol")
}
