// The binder: tables that bind, tables that fail (and what stays bound),
// the checked class of each control, and the conversions between control
// positions and parameters.

#include <QCheckBox>
#include <QLineEdit>
#include <QVBoxLayout>

#include "panes_test_util.h"
#include "vx/framework/VXCoreFilter.h"
#include "vx/widgets/TessolBlendMode.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolSliders.h"
#include "vxcorestackpanestack.h"
#include "vxpanecf.h"

using namespace panestest;

namespace {

// The binding tables below spell this name out in their JSON text, so a change here has to be made
// there too.
constexpr const char* kTestFilter = "VXTestPaneFilter";

// A stack item with a parameter of every kind the controls write.
VXCoreStackItem* addTestItem(VXCoreStackBundle* bundle) {
    // The fixture adds a test item for every test, but the filter class needs registering just
    // once per process, hence a flag that outlives the call.
    static bool registered = false;
    if (!registered) {
        VXCoreFilter::registerFilter(QString::fromLatin1(kTestFilter),
                                     [] { return new VXCoreFilter(QString::fromLatin1(kTestFilter)); });
        registered = true;
    }
    VXCoreStackItem* item = nullptr;
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
    // can't be used in a function that returns one.
    EXPECT_EQ(0, bundle->insertFilterWithClassNameAtIndex(QString::fromLatin1(kTestFilter), -1, &item));
    CFRef<CFMutableDictionaryRef> info = vxpanecf::newDict();
    CFRef<CFMutableDictionaryRef> params = vxpanecf::newDict();
    // The keys have to be in the item before a table names them, since binding to a key the item
    // doesn't know is refused with 1016. The starting values also serve as the state that undo
    // must bring back: TestInt, for instance, returns to 0.
    vxpanecf::setBool(params.get(), "TestBool", false);
    vxpanecf::setInt(params.get(), "TestInt", 0);
    vxpanecf::setFloat(params.get(), "TestFloat", 0.5f);
    CFRef<CFStringRef> empty = vxpanecf::string(QString());
    vxpanecf::set(params.get(), "TestString", empty.get());
    // Parameters are nested under Params in the item's info; loadInfo takes the outer dictionary.
    vxpanecf::set(info.get(), "Params", params.get());
    EXPECT_EQ(0, item->loadInfo(info.get()));
    return item;
}

// A pane whose form holds one control of every kind.
class TablePane : public VXCoreStackPane {
public:
    TessolHSliderEditWidget* slider;
    // Stays out of the valid tables. The faulty entries name it, and the test of stray signals
    // connects it by hand.
    TessolHSliderEditWidget* unbound;
    TessolGradientSteppedHSliderEditWidget* stepped;
    TessolCheckBox* check;
    TessolComboBox* combo;
    TessolComboBox* stringCombo;
    TessolBlendModeComboBox* blend;

    // The object names set here are what a table's "widget" and "label" entries refer to. Renaming
    // one without changing the tables turns a valid entry into an unknown widget or label, which
    // fails with 1016.
    TablePane() {
        auto* layout = new QVBoxLayout(this);
        slider = add<TessolHSliderEditWidget>(layout, "slider", "sliderLabel", "Amount:");
        unbound = add<TessolHSliderEditWidget>(layout, "unbound", "unboundLabel", "Free");
        stepped = add<TessolGradientSteppedHSliderEditWidget>(layout, "stepped", "steppedLabel", "Protect");
        // The colon and the doubled ampersand are deliberate input for the undo names: this text
        // has to come out as "Grain &Noise".
        check = new TessolCheckBox(QStringLiteral("Grain: &&Noise"), this);
        check->setObjectName(QStringLiteral("check"));
        layout->addWidget(check);
        combo = new TessolComboBox(this);
        combo->setObjectName(QStringLiteral("combo"));
        combo->addItems({QStringLiteral("Zero"), QStringLiteral("Five"), QStringLiteral("Seven")});
        // The number in the property name is the row, and the text is the value that row stands
        // for. Row 0 has no property, so it stands for its own number, 0.
        combo->setProperty("MenuEntry1", QStringLiteral("5"));
        combo->setProperty("MenuEntry2", QStringLiteral("7"));
        layout->addWidget(combo);
        stringCombo = new TessolComboBox(this);
        stringCombo->setObjectName(QStringLiteral("stringCombo"));
        stringCombo->addItem(QStringLiteral("None"), QString());
        // Film A has item data that differs from its text, while Film B below has none. Together
        // they cover both ways a row can supply its string value: from the data, or from the text
        // when there is no data.
        stringCombo->addItem(QStringLiteral("Film A"), QStringLiteral("Film A.tif"));
        stringCombo->addItem(QStringLiteral("Film B"));
        layout->addWidget(stringCombo);
        blend = new TessolBlendModeComboBox(this);
        blend->setObjectName(QStringLiteral("blend"));
        layout->addWidget(blend);
        // The combo's caption is a widget of its own, unlike the sliders' labels, which come with
        // the slider. The table ties it to the combo by its object name, and its text starts the
        // combo's undo name.
        auto* label = new TessolLabel(QStringLiteral("Type:"), this);
        label->setObjectName(QStringLiteral("comboLabel"));
        layout->addWidget(label);
    }
    // Builds a slider of either class and names its built-in label too, so a table can refer to
    // the two separately.
    template <typename S>
    S* add(QVBoxLayout* layout, const char* name, const char* labelName, const char* text) {
        auto* s = new S(this);
        s->setObjectName(QLatin1String(name));
        s->setLabelText(QString::fromLatin1(text));
        s->label()->setObjectName(QLatin1String(labelName));
        layout->addWidget(s);
        return s;
    }
    using VXCoreStackPane::showItemValue;
};

// Joins the entries as raw text into one JSON array. Nothing is checked or escaped, so each entry
// has to be a complete JSON object by itself.
QByteArray table(std::initializer_list<const char*> entries) {
    QByteArray json = "[";
    bool first = true;
    for (const char* e : entries) {
        if (!first) json += ",";
        json += e;
        first = false;
    }
    return json + "]";
}

// The valid entry that other tests build on. It binds the control named slider to the sharpening
// amount, with position 0 to 100 standing for 0 to 1.
const char* kGoodSlider =
    R"({"widget": "slider", "label": "sliderLabel", "stack_item": "VXCoreFilterSharpenProgressive",
  "key": "SharpenProgressiveAmount", "item_type": "sliderFloat", "range": "Automatic"})";

// Members are destroyed in reverse order, so ref releases the pane before the undo stack and the
// image stack it was set up with go away. Keep the two stacks declared above the pane, and ref
// below it because it is initialised from the pane pointer.
struct Fixture : ::testing::Test {
    ResizeStack stack;
    KMFUndoStack undo;
    TablePane* pane = new TablePane();
    PaneRef ref{pane};
    VXCoreStackItem* testItem = nullptr;

    void SetUp() override {
        // The test item goes into the same bundle the pane is set up with, since a table's
        // "stack_item" is looked up in the bundle passed to the parser.
        testItem = addTestItem(stack.sharpening());
        ASSERT_EQ(0, pane->setup(bindInfo(stack, stack.sharpening(), &undo)));
    }
};

} // namespace

using Binding = Fixture;

// A faulty entry fails with its code; the entries before it stay bound and
// keep working, nothing after it is read, and the pane's tab order is not
// replaced.
TEST_F(Binding, FaultyEntriesAreRefusedAndEarlierEntriesStayBound) {
    // A row departs from a valid entry in one point, so its code can be traced to that point.
    // Where the control's class is the fault, the stack item and key do exist, which keeps the
    // lookup from failing first.
    struct Case {
        const char* what;
        const char* entry;
        VXResult code;
    } cases[] = {
        {"unknown item type",
         R"({"widget": "unbound", "stack_item": "VXCoreFilterSharpenProgressive", "key": "SharpenProgressiveDetail",
             "item_type": "sliderReal"})",
         1016},
        {"no item type",
         R"({"widget": "unbound", "stack_item": "VXCoreFilterSharpenProgressive", "key": "SharpenProgressiveDetail"})",
         1016},
        {"no stack item",
         R"({"widget": "unbound", "key": "SharpenProgressiveDetail", "item_type": "sliderFloat"})", 1016},
        {"unknown stack item",
         R"({"widget": "unbound", "stack_item": "VXCoreFilterNope", "key": "SharpenProgressiveDetail",
             "item_type": "sliderFloat"})",
         1016},
        {"unknown key",
         R"({"widget": "unbound", "stack_item": "VXCoreFilterSharpenProgressive", "key": "Nope",
             "item_type": "sliderFloat"})",
         1016},
        {"empty key",
         R"({"widget": "unbound", "stack_item": "VXCoreFilterSharpenProgressive", "key": "", "item_type": "sliderFloat"})",
         1016},
        {"no widget",
         R"({"stack_item": "VXCoreFilterSharpenProgressive", "key": "SharpenProgressiveDetail", "item_type": "sliderFloat"})",
         1016},
        {"unknown widget",
         R"({"widget": "nope", "stack_item": "VXCoreFilterSharpenProgressive", "key": "SharpenProgressiveDetail",
             "item_type": "sliderFloat"})",
         1016},
        {"unknown label",
         R"({"widget": "unbound", "label": "nope", "stack_item": "VXCoreFilterSharpenProgressive",
             "key": "SharpenProgressiveDetail", "item_type": "sliderFloat"})",
         1016},
        {"range on a check box",
         R"({"widget": "check", "stack_item": "VXTestPaneFilter", "key": "TestBool", "item_type": "checkbox",
             "range": "Actual"})",
         1016},
        {"unknown range",
         R"({"widget": "unbound", "stack_item": "VXCoreFilterSharpenProgressive", "key": "SharpenProgressiveDetail",
             "item_type": "sliderFloat", "range": "0To1000"})",
         1016},
        {"gradient on a plain slider",
         R"({"widget": "unbound", "stack_item": "VXCoreFilterSharpenProgressive", "key": "SharpenProgressiveDetail",
             "item_type": "sliderFloat", "gradient_colors": [[0,0,0],[255,255,255]]})",
         1016},
        {"slider named as a check box",
         R"({"widget": "unbound", "stack_item": "VXTestPaneFilter", "key": "TestBool", "item_type": "checkbox"})",
         1016},
        {"check box named as a slider",
         R"({"widget": "check", "stack_item": "VXTestPaneFilter", "key": "TestInt", "item_type": "sliderInt"})",
         1016},
        {"combo named as a blend-mode combo",
         R"({"widget": "combo", "stack_item": "VXTestPaneFilter", "key": "TestInt", "item_type": "blendModeCombo"})",
         1016},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh pane for each row keeps bound entries from adding up, so the count of 1 below
        // holds for every row. The image stack and undo stack are shared by all rows, which is why
        // undo entries are counted from a starting number.
        auto* p = new TablePane();
        PaneRef held(p);
        ASSERT_EQ(0, p->setup(bindInfo(stack, stack.sharpening(), &undo)));
        const QList<QWidget*> tabBefore = p->tabFocusList();
        LogCapture log;
        // The faulty entry sits between two valid ones. A count of 1 afterwards shows both halves
        // of the rule: 0 would mean the first entry was dropped, and 2 that parsing went on past
        // the fault.
        EXPECT_EQ(c.code,
                  p->parseBindingJson(stack.sharpening(), table({kGoodSlider, c.entry, kGoodSlider})));
        EXPECT_FALSE(log.entries().empty()) << "the failure is logged";
        EXPECT_EQ(1, p->itemDescCount());
        // The tab order is put in place only by a table that parses to its end, so a failed one
        // has to leave the list from set-up.
        EXPECT_EQ(tabBefore, p->tabFocusList());
        // The first entry still moves the picture and leaves its undo entry.
        const int before = undo.count();
        // Position 60 on the 0 to 100 scale is stored as 0.6.
        p->slider->setValue(60);
        EXPECT_EQ(before + 1, undo.count());
        EXPECT_FLOAT_EQ(0.6f,
                        stack.sharpening()->progressiveStackItem()->paramFloat("SharpenProgressiveAmount"));
    }
}

TEST_F(Binding, TextThatIsNoJsonArrayIs1005AndBindsNothing) {
    // A text cut off in the middle, valid JSON that is an object instead of an array, and no text
    // at all. All three give 1005, the code for a malformed table, where a bad entry in a
    // well-formed one gives 1016.
    for (const char* text : {"[{", "{\"widget\": \"slider\"}", ""}) {
        SCOPED_TRACE(text);
        LogCapture log;
        EXPECT_EQ(1005, pane->parseBindingJson(stack.sharpening(), QByteArray(text)));
        EXPECT_EQ(0, pane->itemDescCount());
        EXPECT_FALSE(log.entries().empty());
    }
}

TEST_F(Binding, AnEmptyTableEnablesThePaneWithAnEmptyTabOrder) {
    // Disabled first, so the enabled state checked below must come from parsing the table.
    pane->setEnabled(false);
    EXPECT_EQ(0, pane->parseBindingJson(stack.sharpening(), "[ ]"));
    EXPECT_TRUE(pane->isEnabled());
    EXPECT_TRUE(pane->tabFocusList().isEmpty());
}

// Value signals of a control that was never bound change nothing.
TEST_F(Binding, SignalsOfAnUnboundControlAreIgnored) {
    // One slider is bound, so the pane has a live entry that a stray signal could wrongly be
    // matched to. The unchanged amount at the end rules that out.
    ASSERT_EQ(0, pane->parseBindingJson(stack.sharpening(), table({kGoodSlider})));
    // Connected by hand because the table doesn't name this control. The slots then receive a
    // sender for which no bound entry exists.
    QObject::connect(pane->unbound, &TessolHSliderEditWidgetBase::valueChanging, pane,
                     &VXCoreStackPane::slider_valueChanging);
    QObject::connect(pane->unbound, &TessolHSliderEditWidgetBase::valueChanged, pane,
                     &VXCoreStackPane::slider_valueChanged);
    QObject::connect(pane->unbound->label(), &TessolLabel::doubleClicked, pane,
                     &VXCoreStackPane::onLabelDoubleClicked);
    const float amount = stack.sharpening()->progressiveStackItem()->paramFloat("SharpenProgressiveAmount");
    // The three signals take three paths: a drag step, which could open a live update; a finished
    // value, which could push an undo entry; and a double-click on the label, which could reset a
    // parameter.
    emit pane->unbound->valueChanging(10);
    pane->unbound->setValue(20);
    emit pane->unbound->label()->doubleClicked();
    EXPECT_EQ(0, undo.count());
    EXPECT_FALSE(pane->liveUpdateActive());
    EXPECT_FLOAT_EQ(amount,
                    stack.sharpening()->progressiveStackItem()->paramFloat("SharpenProgressiveAmount"));
}

TEST_F(Binding, AutomaticRangeComesFromTheFilterTimesTheScale) {
    ASSERT_EQ(0, pane->parseBindingJson(stack.sharpening(), table({kGoodSlider})));
    EXPECT_EQ(0, pane->slider->minimum());
    EXPECT_EQ(100, pane->slider->maximum()); // 0 ... 1 times 100
    // "Automatic" on a stepped slider changes nothing.
    const QList<int> steps = pane->stepped->steppedValues();
    // A second table on the same pane. The gradient colours that are refused on a plain slider are
    // accepted here, because this control is the gradient kind.
    ASSERT_EQ(
        0, pane->parseBindingJson(stack.sharpening(), table({R"({"widget": "stepped", "label": "steppedLabel",
        "stack_item": "VXCoreFilterProtectColors", "key": "ProtectColorsProtectSkin", "item_type": "sliderSteppedFloat",
        "range": "Automatic", "gradient_colors": [[1,1,1],[79,79,79]]})"})));
    EXPECT_EQ(steps, pane->stepped->steppedValues());
}

TEST_F(Binding, CombosShowAndWriteTheirValues) {
    ASSERT_EQ(
        0,
        pane->parseBindingJson(
            stack.sharpening(),
            table(
                {R"({"widget": "combo", "label": "comboLabel", "stack_item": "VXTestPaneFilter", "key": "TestInt", "item_type": "combo"})",
                 R"({"widget": "stringCombo", "stack_item": "VXTestPaneFilter", "key": "TestString", "item_type": "combo",
            "item_value_type": "string"})"})));
    auto* combo = pane->itemDescNamed(QStringLiteral("combo"));
    auto* strings = pane->itemDescNamed(QStringLiteral("stringCombo"));
    // Both entries must be found before the loops below, which depend on the two combos being
    // bound.
    ASSERT_TRUE(combo && strings);

    // MenuEntry properties map rows to values both ways; a value without a
    // property selects the row of that number.
    struct IntCase {
        // Values 7 and 5 find their rows through MenuEntry2 and MenuEntry1. Values 0 and 1 match
        // no property and are taken as row numbers. The mapping isn't symmetric: 1 shows row 1,
        // yet choosing row 1 writes 5.
        int value;
        int row;
    } ints[] = {{7, 2}, {5, 1}, {0, 0}, {1, 1}};
    for (const IntCase& c : ints) {
        // The parameter is written behind the pane's back, so the combo follows only once
        // updateFromBundle reads the bundle again.
        testItem->setParamInt("TestInt", c.value);
        pane->updateFromBundle();
        EXPECT_EQ(c.row, pane->combo->currentIndex()) << c.value;
    }
    // Highlighting a row is enough to write its value. The loop left TestInt at 1, so the 7 can
    // only come from row 2's MenuEntry2.
    emit pane->combo->highlighted(2);
    EXPECT_EQ(7, testItem->paramInt("TestInt"));

    // Text values match an item's data, else its text, else nothing.
    struct TextCase {
        const char* value;
        // Row -1 is Qt's "no selection": a name that is not in the list must not leave the
        // previous row showing as if it were the stored value.
        int row;
    } texts[] = {{"Film A.tif", 1}, {"Film B", 2}, {"", 0}, {"Film C.tif", -1}};
    for (const TextCase& c : texts) {
        CFRef<CFStringRef> v = vxpanecf::string(QString::fromUtf8(c.value));
        testItem->setParamCFString("TestString", v.get());
        pane->updateFromBundle();
        EXPECT_EQ(c.row, pane->stringCombo->currentIndex()) << c.value;
    }
    // Writing goes the same two ways as reading: row 1 writes its data, and row 2, which has no
    // data, writes its text.
    emit pane->stringCombo->highlighted(1);
    EXPECT_EQ(QStringLiteral("Film A.tif"), testItem->paramString("TestString"));
    emit pane->stringCombo->highlighted(2);
    EXPECT_EQ(QStringLiteral("Film B"), testItem->paramString("TestString"));
}

// The undo names: a slider keeps its label's colons, a check box and a
// combo lose them; a doubled ampersand shows as one.
TEST_F(Binding, UndoNamesFollowTheControlKind) {
    ASSERT_EQ(
        0,
        pane->parseBindingJson(
            stack.sharpening(),
            table(
                {kGoodSlider,
                 R"({"widget": "check", "stack_item": "VXTestPaneFilter", "key": "TestBool", "item_type": "checkbox"})",
                 R"({"widget": "combo", "label": "comboLabel", "stack_item": "VXTestPaneFilter", "key": "TestInt", "item_type": "combo"})"})));
    // The undo name is the label text followed by the new position, so "Amount:" and 40 give
    // "Amount: 40" with the colon kept.
    pane->slider->setValue(40);
    ASSERT_EQ(1, undo.count());
    EXPECT_EQ(QStringLiteral("Amount: 40"), undo.text(0));
    pane->check->setChecked(true);
    ASSERT_EQ(2, undo.count());
    EXPECT_EQ(QStringLiteral("Grain &Noise On"), undo.text(1));
    EXPECT_TRUE(testItem->paramBool("TestBool"));
    // The order of a pick from an open list: the highlight writes the value first, then the index
    // change completes it. Both together must leave one undo entry, the third.
    emit pane->combo->highlighted(1);
    pane->combo->setCurrentIndex(1);
    ASSERT_EQ(3, undo.count());
    EXPECT_EQ(QStringLiteral("Type Five"), undo.text(2));
    EXPECT_EQ(5, testItem->paramInt("TestInt"));
    // Undo has to return to 0, the value before the highlight. If the entry had taken its old
    // value at the time of the pick, after the highlight had already written, it would restore 5
    // instead.
    undo.undo();
    EXPECT_EQ(0, testItem->paramInt("TestInt"));
}

// A combo picked without a highlight (the keyboard) still writes the
// picked value in its one undo entry.
TEST_F(Binding, AComboPickWithoutHighlightWritesThePickedValue) {
    ASSERT_EQ(
        0,
        pane->parseBindingJson(
            stack.sharpening(),
            table(
                {R"({"widget": "combo", "label": "comboLabel", "stack_item": "VXTestPaneFilter", "key": "TestInt", "item_type": "combo"})"})));
    // The combo must not already be on this row, since Qt sends no index change for the current
    // one; it starts on row 0. With no highlight beforehand, the index change itself has to write
    // row 2's value, 7.
    pane->combo->setCurrentIndex(2);
    ASSERT_EQ(1, undo.count());
    EXPECT_EQ(7, testItem->paramInt("TestInt"));
    // The entry must also hold the value from before the pick, although no highlight came first to
    // mark the start of the change.
    undo.undo();
    EXPECT_EQ(0, testItem->paramInt("TestInt"));
}
