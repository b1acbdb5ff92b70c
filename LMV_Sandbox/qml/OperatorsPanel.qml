import QtQuick 2.15
import "registryLogic.js" as Logic

// The archive's operators tab.
RegistryPanel {
    kind: "operator"
    model: userModel

    readonly property var operatorClasses: Logic.operatorClasses
    function getOperatorClassIndex(op) { return op ? Logic.operatorClassIndex(op.permissions) : 1 }
    function getOperatorClass(op) { return Logic.operatorClasses[getOperatorClassIndex(op)] }
    function getOperatorPermissions(idx) { return Logic.operatorPermissions(idx) }
}
