import QtQuick 2.15

// The wizard's short institute form.
RegistryForm {
    kind: "institute"
    mode: "new2"
    title: qsTr("Add a new institute")
}
