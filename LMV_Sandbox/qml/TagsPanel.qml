import QtQuick 2.15

// The archive's tags tab.
RegistryPanel {
    kind: "tag"
    model: tagsFilter
}
