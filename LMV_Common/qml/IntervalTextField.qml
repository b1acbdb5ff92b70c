import QtQuick 2.12

// A ValueTextField bound to element `index` of an interval holder (arrays values, minValues,
// maxValues and updateValue(index, value)); an acceptable text reaches the holder as a number,
// any other as the text itself, for the holder to judge.
ValueTextField {
    id: root

    property int index: 0
    property var holder

    text: holder && holder.values ? String(holder.values[index]) : ""
    validator: IntValidator {
        bottom: root.holder && root.holder.minValues ? root.holder.minValues[root.index] : 0
        top: root.holder && root.holder.maxValues ? root.holder.maxValues[root.index] : 0
    }

    onUpdateValue: {
        if (!holder)
            return
        if (acceptableInput)
            holder.updateValue(index, parseInt(text, 10))
        else
            holder.updateValue(index, text)
    }
}
