import QtQuick 2.15
import QtTest 1.15
import QtQuick.Dialogs 1.1
import LMVCommon 1.0

Item {
    width: 200
    height: 200

    GlobalStyle { id: style }

    TestCase {
        name: "GlobalStyle"

        function test_constants_data() {
            return [
                { tag: "textHeader", p: "textHeader", family: "Arial", size: 16, def: "#a0ffffff", color: "#a0ffffff" },
                { tag: "textStack", p: "textStack", family: "Arial", size: 14, def: "black", color: "black" },
                { tag: "textInfo", p: "textInfo", family: "Arial", size: 12, def: "black", color: "black" },
                { tag: "textNormal", p: "textNormal", family: "Arial", size: 15, def: "black", color: "black" },
                { tag: "textLabel", p: "textLabel", family: "Arial", size: 13, def: "#595959", color: "#595959" },
                { tag: "textTitle1", p: "textTitle1", family: "Arial", size: 15, def: "white", color: "white" },
                { tag: "textTitle2", p: "textTitle2", family: "Arial", size: 25, def: "black", color: "black" },
                { tag: "textBig", p: "textBig", family: "Arial", size: 40, def: "black", color: "black" },
                { tag: "textPanelTitle", p: "textPanelTitle", family: "Arial", size: 18, def: "black", color: "black" },
                { tag: "textPanelSection", p: "textPanelSection", family: "Arial", size: 16, def: "black", color: "black" },
                { tag: "textComboBox1", p: "textComboBox1", family: "Arial", size: 15, def: "black", color: "black" }
            ]
        }

        function test_constants(data) {
            compare(style[data.p + "FontFamily"], data.family)
            compare(style[data.p + "Size"], data.size)
            verify(Qt.colorEqual(style[data.p + "ColorDefault"], data.def), data.p + "ColorDefault")
            verify(Qt.colorEqual(style[data.p + "Color"], data.color), data.p + "Color")
        }

        function test_values_data() {
            return [
                { tag: "textSliderSize", p: "textSliderSize", v: 13 },
                { tag: "savedSize", p: "savedSize", v: 25 },
                { tag: "table_TextPixelSize", p: "table_TextPixelSize", v: 14 },
                { tag: "table_TextPixelSizeSelected", p: "table_TextPixelSizeSelected", v: 14 },
                { tag: "table_TextRowPadding", p: "table_TextRowPadding", v: 5 },
                { tag: "table_RowHeight", p: "table_RowHeight", v: 24 },
                { tag: "table_headerHeight", p: "table_headerHeight", v: 30 },
                { tag: "watermarkTextPixelSize", p: "watermarkTextPixelSize", v: 12 },
                { tag: "tooltipBorderWidth", p: "tooltipBorderWidth", v: 2 },
                { tag: "tooltipRadius", p: "tooltipRadius", v: 5 },
                { tag: "tooltipDelay", p: "tooltipDelay", v: 500 },
                { tag: "tooltipTimeout", p: "tooltipTimeout", v: 5000 },
                { tag: "sheetTopMargin", p: "sheetTopMargin", v: 10 },
                { tag: "sheetBottomMargin", p: "sheetBottomMargin", v: 10 },
                { tag: "sheetLeftMargin", p: "sheetLeftMargin", v: -10 },
                { tag: "sheetRightMargin", p: "sheetRightMargin", v: 0 },
                { tag: "sheetLeftMarginNew", p: "sheetLeftMarginNew", v: 10 },
                { tag: "sheetContentMargin", p: "sheetContentMargin", v: 10 },
                { tag: "sheetTextMargin", p: "sheetTextMargin", v: 10 },
                { tag: "sheetContentMarginAlt", p: "sheetContentMarginAlt", v: 20 },
                { tag: "sheetGridRowSpacing", p: "sheetGridRowSpacing", v: 4 },
                { tag: "sheetGridRowSpacingView", p: "sheetGridRowSpacingView", v: 6 },
                { tag: "sheetGridColSpacing", p: "sheetGridColSpacing", v: 10 },
                { tag: "iconNoIcon", p: "iconNoIcon", v: 0 },
                { tag: "iconInformation", p: "iconInformation", v: 1 },
                { tag: "iconWarning", p: "iconWarning", v: 2 },
                { tag: "iconCritical", p: "iconCritical", v: 3 },
                { tag: "iconQuestion", p: "iconQuestion", v: 4 },
                { tag: "buttonYes", p: "buttonYes", v: 16384 },
                { tag: "buttonNo", p: "buttonNo", v: 65536 },
                { tag: "buttonAddNew", p: "buttonAddNew", v: 1048576 },
                { tag: "buttonDiscard", p: "buttonDiscard", v: 8388608 },
                { tag: "buttonSave", p: "buttonSave", v: 2048 },
                { tag: "fadeIn", p: "fadeIn", v: 200 },
                { tag: "popup_padding", p: "popup_padding", v: 20 },
                { tag: "popup_margins", p: "popup_margins", v: 40 },
                { tag: "popup_vertical_padding", p: "popup_vertical_padding", v: 30 },
                { tag: "popup_sectionPadding", p: "popup_sectionPadding", v: 10 },
                { tag: "popup_sectionSpacing", p: "popup_sectionSpacing", v: 10 },
                { tag: "popup_window_vertical_padding", p: "popup_window_vertical_padding", v: 100 },
                { tag: "textSliderFontFamily", p: "textSliderFontFamily", v: "Arial" }
            ]
        }

        function test_values(data) {
            compare(style[data.p], data.v)
        }

        function test_colors_data() {
            return [
                { tag: "savedColor", p: "savedColor", v: "black" },
                { tag: "table_TextColorDefault", p: "table_TextColorDefault", v: "black" },
                { tag: "table_TextColor", p: "table_TextColor", v: "black" },
                { tag: "table_TextColorSelected", p: "table_TextColorSelected", v: "white" },
                { tag: "table_RowColor", p: "table_RowColor", v: "white" },
                { tag: "table_RowColorAlternate", p: "table_RowColorAlternate", v: "#FFedf3fe" },
                { tag: "table_RowColorSelected", p: "table_RowColorSelected", v: "#FF3366CC" },
                { tag: "table_headerBackgroundColor", p: "table_headerBackgroundColor", v: "#FFEEEEEE" },
                { tag: "myColor", p: "myColor", v: "red" },
                { tag: "infoColor", p: "infoColor", v: "#FF8FBCCA" },
                { tag: "disabledTextColor", p: "disabledTextColor", v: "#FF888888" },
                { tag: "textWrongColor", p: "textWrongColor", v: "red" },
                { tag: "backgroundColorWindow", p: "backgroundColorWindow", v: "#FF707070" },
                { tag: "normalWindow", p: "normalWindow", v: "#FFE8E8E8" },
                { tag: "bgStandard", p: "bgStandard", v: "#FFE0E0E0" },
                { tag: "normalTab", p: "normalTab", v: "#FFD4D4D4" },
                { tag: "bgValid", p: "bgValid", v: "white" },
                { tag: "bgWrong", p: "bgWrong", v: "#44FF0000" },
                { tag: "colorOn", p: "colorOn", v: "#2fa0f7" },
                { tag: "colorOff", p: "colorOff", v: "#22486f" },
                { tag: "menuItemColorOn", p: "menuItemColorOn", v: "#2fa0f7" },
                { tag: "menuItemColorOff", p: "menuItemColorOff", v: "#22486f" },
                { tag: "menuItemColorBackground", p: "menuItemColorBackground", v: "#20273c" },
                { tag: "tooltipBorderColor", p: "tooltipBorderColor", v: "#2fa0f7" },
                { tag: "tooltipBackgroundColor", p: "tooltipBackgroundColor", v: "#c5e3fa" },
                { tag: "sheetBg", p: "sheetBg", v: "#c6c6c6" },
                { tag: "sheetNewBg", p: "sheetNewBg", v: "#3300FF00" },
                { tag: "sheetEditBg", p: "sheetEditBg", v: "#33FF0000" },
                { tag: "sheetViewBg", p: "sheetViewBg", v: "#AAFFFFFF" },
                { tag: "bgDimColor", p: "bgDimColor", v: "#aa000000" },
                { tag: "carColor", p: "carColor", v: "#B10000" },
                { tag: "fmdColor", p: "fmdColor", v: "#004E82" },
                { tag: "carIconColor", p: "carIconColor", v: "#cc0000" },
                { tag: "fmdIconColor", p: "fmdIconColor", v: "#0d71b4" }
            ]
        }

        function test_colors(data) {
            verify(Qt.colorEqual(style[data.p], data.v), data.p + " is " + style[data.p])
        }

        // The button constants are Qt's standard-button values, so callers may pass either.
        function test_standardButtonsMatch() {
            compare(style.buttonYes, StandardButton.Yes)
            compare(style.buttonNo, StandardButton.No)
            compare(style.buttonAddNew, StandardButton.Ignore)
            compare(style.buttonDiscard, StandardButton.Discard)
            compare(style.buttonSave, StandardButton.Save)
            compare(style.iconQuestion, StandardIcon.Question)
        }

        // Derived values follow what they derive from.
        function test_derived() {
            var s = Qt.createQmlObject("import LMVCommon 1.0\nGlobalStyle { textNormalSize: 20; textNormalColor: \"blue\"; colorOn: \"green\" }", parent)
            compare(s.textComboBox1Size, 20)
            verify(Qt.colorEqual(s.textComboBox1Color, "blue"))
            verify(Qt.colorEqual(s.menuItemColorOn, "green"))
            s.destroy()
        }
    }
}
