import QtQuick 2.15

// The patients table (archive tab and the wizard's patient page).
RegistryTable {
    kind: "patient"
    model: patientFilter
}
