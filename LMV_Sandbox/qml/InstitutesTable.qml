import QtQuick 2.15

// The institutes table (archive tab and the wizard's institute page).
RegistryTable {
    kind: "institute"
    model: instituteModel
}
