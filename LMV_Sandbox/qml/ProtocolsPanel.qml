import QtQuick 2.15

// The archive's protocols tab.
RegistryPanel {
    kind: "protocol"
    model: protocolsFilter
}
