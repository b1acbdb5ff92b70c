import QtQuick 2.0
import QtQuick.Dialogs 1.1

// The shared look: colours, fonts, sizes, margins and dialog constants. Every screen holds one
// instance with the id lmvGlobalStyle; the components read it by that name.
Item {
    // Text styles: family, pixel size, default colour, colour.
    property string textHeaderFontFamily: "Arial"
    property int textHeaderSize: 16
    property color textHeaderColorDefault: "#A0FFFFFF"
    property color textHeaderColor: "#A0FFFFFF"

    property string textStackFontFamily: "Arial"
    property int textStackSize: 14
    property color textStackColorDefault: "black"
    property color textStackColor: textStackColorDefault

    property string textInfoFontFamily: "Arial"
    property int textInfoSize: 12
    property color textInfoColorDefault: "black"
    property color textInfoColor: "black"

    property string textNormalFontFamily: "Arial"
    property int textNormalSize: 15
    property color textNormalColorDefault: "black"
    property color textNormalColor: "black"

    property string textLabelFontFamily: "Arial"
    property int textLabelSize: 13
    // Texts keep at least 4.5:1 against the backgrounds they are drawn on (WCAG AA).
    property color textLabelColorDefault: "#595959"
    property color textLabelColor: "#595959"

    property string textTitle1FontFamily: "Arial"
    property int textTitle1Size: 15
    property color textTitle1ColorDefault: "white"
    property color textTitle1Color: "white"

    property string textTitle2FontFamily: "Arial"
    property int textTitle2Size: 25
    property color textTitle2ColorDefault: "black"
    property color textTitle2Color: "black"

    property string textBigFontFamily: "Arial"
    property int textBigSize: 40
    property color textBigColorDefault: "black"
    property color textBigColor: textBigColorDefault

    property string textPanelTitleFontFamily: "Arial"
    property int textPanelTitleSize: 18
    property color textPanelTitleColorDefault: "black"
    property color textPanelTitleColor: textPanelTitleColorDefault

    property string textPanelSectionFontFamily: "Arial"
    property int textPanelSectionSize: 16
    property color textPanelSectionColorDefault: "black"
    property color textPanelSectionColor: textPanelSectionColorDefault

    property string textComboBox1FontFamily: textNormalFontFamily
    property int textComboBox1Size: textNormalSize
    property color textComboBox1ColorDefault: textNormalColor
    property color textComboBox1Color: textComboBox1ColorDefault

    property string textSliderFontFamily: "Arial"
    property int textSliderSize: 13
    property int savedSize: 25
    property color savedColor: "black"

    // Tables
    property int table_TextPixelSize: 14
    property int table_TextPixelSizeSelected: table_TextPixelSize
    property int table_TextRowPadding: 5
    property int table_RowHeight: table_TextPixelSize + 2 * table_TextRowPadding
    property color table_TextColorDefault: "black"
    property color table_TextColor: "black"
    property color table_TextColorSelected: "white"
    property color table_RowColor: "white"
    property color table_RowColorAlternate: "#FFedf3fe"
    property color table_RowColorSelected: "#FF3366CC"
    property int table_headerHeight: 30
    property color table_headerBackgroundColor: "#FFEEEEEE"

    // General colours
    property color myColor: "red"
    property color infoColor: "#FF8FBCCA"
    property color disabledTextColor: "#FF888888"
    property color textWrongColor: "red"
    property color backgroundColorWindow: "#FF707070"
    property color normalWindow: "#FFE8E8E8"
    property color bgStandard: "#FFE0E0E0"
    property color normalTab: "#FFD4D4D4"
    property color bgValid: "white"
    property color bgWrong: "#44FF0000"

    // Controls
    property int watermarkTextPixelSize: 12
    property color colorOn: "#2fa0f7"
    property color colorOff: "#22486f"
    property color menuItemColorOn: colorOn
    property color menuItemColorOff: colorOff
    property color menuItemColorBackground: "#20273c"

    // Tool tips
    property color tooltipBorderColor: "#2fa0f7"
    property color tooltipBackgroundColor: "#c5e3fa"
    property int tooltipBorderWidth: 2
    property int tooltipRadius: 5
    property int tooltipDelay: 500
    property int tooltipTimeout: 5000

    // Entity sheets
    property color sheetBg: "#c6c6c6"
    property int sheetTopMargin: 10
    property int sheetBottomMargin: 10
    property int sheetLeftMargin: -10
    property int sheetRightMargin: 0
    property int sheetLeftMarginNew: 10
    property color sheetNewBg: "#3300FF00"
    property color sheetEditBg: "#33FF0000"
    property color sheetViewBg: "#AAFFFFFF"
    property int sheetContentMargin: 10
    property int sheetTextMargin: 10
    property int sheetContentMarginAlt: 20
    property int sheetGridRowSpacing: 4
    property int sheetGridRowSpacingView: 6
    property int sheetGridColSpacing: 10

    // Message box icons and standard buttons (the values of Qt's own)
    property int iconNoIcon: 0
    property int iconInformation: 1
    property int iconWarning: 2
    property int iconCritical: 3
    property int iconQuestion: 4
    property int buttonYes: 16384
    property int buttonNo: 65536
    property int buttonAddNew: 1048576
    property int buttonDiscard: 8388608
    property int buttonSave: 2048

    // Popups
    property color bgDimColor: "#aa000000"
    property int fadeIn: 200
    property int popup_padding: 20
    property int popup_margins: 40
    property int popup_vertical_padding: 30
    property int popup_sectionPadding: 10
    property int popup_sectionSpacing: 10
    property int popup_window_vertical_padding: 100

    // Modules
    property color carColor: "#B10000"
    property color fmdColor: "#004E82"
    property color carIconColor: "#cc0000"
    property color fmdIconColor: "#0d71b4"
}
