import QtQuick 2.15

// The archive's institutes tab.
RegistryPanel {
    kind: "institute"
    model: instituteModel
}
