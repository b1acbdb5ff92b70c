import QtQuick 2.15

// The archive's patients tab.
RegistryPanel {
    kind: "patient"
    model: patientFilter
}
