// The test set-up pictures: every picture a test or prompt names has a description, the
// diagrams fit their picture, the test page shows them, and a started test measures through
// the wiring its page shows.
#include "core/Preferences.h"
#include "instruments/Bench.h"
#include "session/CalTest.h"
#include "session/ImageLabel.h"
#include "session/RizovOziData.h"
#include "session/SessionCatalogue.h"
#include "session/SetupDiagram.h"
#include "session/SetupPictures.h"
#include "session/TestCatalogue.h"
#include "session/TestFactory.h"
#include "session/test_widget.h"

#include "SimBench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSet>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// Pictures a test switches its page to at run time, besides those its constructor sets.
const char* const kRunTimePictures[] = {
    ":/4-process-mz700.png", ":/dut-mz700.png",  ":/holzworth-dut.png",
    ":/jdlt7-ssa.png",       ":/lo_leakage.png",
};

// Gathers every picture name from three places: each model's session entries, each test class, and
// the run-time list above. A QSet keeps each name once however many tests share it.
QSet<QString> everyPicture()
{
    QSet<QString> pictures;
    // Each index below kDeviceNameCount is cast to DeviceName, so every model's session catalogue
    // is visited.
    for (int kind = 0; kind < kDeviceNameCount; ++kind) {
        for (const SessionTestEntry& entry :
             SessionCatalogue::testEntries(static_cast<DeviceName>(kind)))
            pictures.insert(entry.setupPicture);
    }
    for (const TestClassInfo& info : TestCatalogue::all()) {
        // A name holding "%d" is a pattern rather than a picture name, so it is left out instead
        // of failing the lookup below.
        if (!QString::fromUtf8(info.setupPicture).contains(QLatin1String("%d")))
            pictures.insert(QString::fromUtf8(info.setupPicture));
    }
    for (const char* picture : kRunTimePictures)
        pictures.insert(QString::fromLatin1(picture));
    return pictures;
}

} // namespace

// Three sources feed the set, so the floor of 80 below guards against a source that quietly
// returns nothing, which would let the loop pass with too few pictures checked.
TEST(SetupPictures, EveryPictureOfTheTestsHasADescription)
{
    // The catalogue must load without error first; otherwise every find below would fail for that
    // one reason.
    ASSERT_EQ(SetupPictures::error(), QString());
    const QSet<QString> pictures = everyPicture();
    EXPECT_GE(pictures.size(), 80);
    for (const QString& picture : pictures)
        EXPECT_NE(SetupPictures::find(picture), nullptr) << picture.toStdString();
}

// Each description is laid out as a diagram, and the layout's geometry is checked against the
// picture rectangle that starts at the origin and has the layout's size.
TEST(SetupPictures, EveryDiagramFitsItsPictureWithNoTwoBoxesOverlapping)
{
    for (const vtsim::SetupDescription& d : SetupPictures::catalogue().descriptions()) {
        SCOPED_TRACE(d.name);
        const SetupDiagram diagram(d);
        const SetupLayout& layout = diagram.layout();
        const QRectF picture(QPointF(0, 0), layout.size());
        auto inside = [&](const QRectF& r, const QString& what) {
            EXPECT_TRUE(picture.contains(r)) << what.toStdString();
        };
        const QVector<SetupLayout::Node>& nodes = layout.nodes();
        // One node per box and per part; the checks below assume nodes and description entries
        // match in number.
        ASSERT_EQ(nodes.size(), static_cast<int>(d.boxes.size() + d.parts.size()));
        for (int i = 0; i < nodes.size(); ++i) {
            inside(nodes[i].rect, nodes[i].id);
            inside(nodes[i].labelRect, nodes[i].label);
            for (const SetupLayout::Connector& c : nodes[i].connectors) {
                // Connector labels must sit inside their box; parts are exempt and may carry
                // labels outside their outline.
                if (!nodes[i].isPart) {
                    EXPECT_TRUE(nodes[i].rect.contains(c.labelRect)) << c.name.toStdString();
                }
            }
            // Each pair is visited once with j after i: boxes must not overlap, and node i's label
            // must not cover node j's box.
            for (int j = i + 1; j < nodes.size(); ++j) {
                EXPECT_FALSE(nodes[i].rect.intersects(nodes[j].rect))
                    << nodes[i].id.toStdString() << " / " << nodes[j].id.toStdString();
                EXPECT_FALSE(nodes[i].labelRect.intersects(nodes[j].rect))
                    << nodes[i].label.toStdString() << " / " << nodes[j].id.toStdString();
            }
        }
        // Every point of every cable lies in the picture, and so does the label of each cable that
        // has one.
        for (const SetupLayout::Wire& w : layout.wires()) {
            for (const QPointF& p : w.line)
                EXPECT_TRUE(picture.contains(p)) << "cable " << w.label.toStdString();
            if (!w.label.isEmpty())
                inside(w.labelRect, w.label);
        }
        for (const auto& note : layout.notes())
            inside(note.second, note.first);
        // One drawn wire per link of the description.
        EXPECT_EQ(layout.wires().size(), static_cast<int>(d.links.size()));
        // When VT_SCREENSHOT_DIR is set, each diagram is also rendered at 900 x 520 and saved as
        // setup_<name>.png; this does not change the outcome.
        if (const QByteArray folder = qgetenv("VT_SCREENSHOT_DIR"); !folder.isEmpty())
            diagram.render(QSize(900, 520))
                .save(QString::fromLocal8Bit(folder) + QStringLiteral("/setup_") +
                      QString::fromStdString(d.name) + QStringLiteral(".png"));
    }
}

// Each picture is set on a fresh page, which is shown at a fixed size and grabbed; a failed set
// then clears it.
TEST(SetupPictures, TheTestPageDrawsTheDiagramAtItsSize)
{
    // A splitter and pad, a set-up in two steps, and one with cables against the flow.
    const char* const pictures[] = {":/splitter_diagram-mz700.png",
                                    ":/2sig-gens-mz860_coupler-divider.png", ":/twx3_vna_p3.png"};
    for (const char* name : pictures) {
        SCOPED_TRACE(name);
        const QString picture = QString::fromLatin1(name);
        test_widget page;
        // A known name is accepted and read back unchanged.
        ASSERT_TRUE(page.setSetupImage(picture));
        EXPECT_EQ(page.setupImage(), picture);
        page.resize(1200, 760);
        page.show();
        // Processing events lets the shown page lay out and paint before it is grabbed.
        QApplication::processEvents();
        const QImage shot = page.grab().toImage();
        if (const QByteArray folder = qgetenv("VT_SCREENSHOT_DIR"); !folder.isEmpty())
            shot.save(QString::fromLocal8Bit(folder) + QStringLiteral("/test_page_") +
                      QString::fromStdString(SetupPictures::find(picture)->name) +
                      QStringLiteral(".png"));

        auto* label = page.findChild<ImageLabel*>(QStringLiteral("testSetupPicture"));
        ASSERT_NE(label, nullptr);
        // A non-null diagram means the label draws the set-up as a diagram rather than an image
        // file.
        ASSERT_NE(label->diagram(), nullptr);
        const QImage box = label->grab().toImage();
        int drawn = 0;
        int highlighted = 0;
        // Every second pixel in each direction is sampled, so about a quarter of the pixels are
        // counted; 500 non-white samples stand for roughly 2,000 drawn pixels.
        for (int y = 0; y < box.height(); y += 2) {
            for (int x = 0; x < box.width(); x += 2) {
                const QColor c = box.pixelColor(x, y);
                drawn += c != Qt::white ? 1 : 0;
                highlighted += c == QColor(255, 236, 179) ? 1 : 0; // the DUT's fill
            }
        }
        EXPECT_GT(drawn, 500);
        EXPECT_GT(highlighted, 100);

        // A name that is neither a set-up nor a picture file leaves the box empty.
        EXPECT_FALSE(page.setSetupImage(QStringLiteral(":/no-such-picture.png")));
        // The failed call clears the previous image instead of keeping it, and the label drops its
        // diagram.
        EXPECT_EQ(page.setupImage(), QString());
        EXPECT_EQ(label->diagram(), nullptr);
    }
}

// The same diagram is rendered square and wide, and ink must reach both outer fifths of each
// image, so the drawing fills the width instead of shrinking into one side.
TEST(SetupPictures, ADiagramScalesWithoutLosingItsShape)
{
    const SetupDiagram diagram(
        *SetupPictures::find(QStringLiteral(":/2sig-gens-mz700_coupler.png")));
    for (const QSize size : {QSize(400, 400), QSize(1600, 900)}) {
        const QImage image = diagram.render(size);
        // Something is drawn near both ends of the wider side.
        int leftInk = 0;
        int rightInk = 0;
        for (int y = 0; y < image.height(); ++y) {
            // For the 400-pixel width, the left band is columns 0 to 79 and the right band 320 to
            // 399; for 1600, they are 0 to 319 and 1280 to 1599.
            for (int x = 0; x < image.width() / 5; ++x)
                leftInk += image.pixelColor(x, y) != Qt::white;
            for (int x = image.width() * 4 / 5; x < image.width(); ++x)
                rightInk += image.pixelColor(x, y) != Qt::white;
        }
        EXPECT_GT(leftInk, 0) << size.width();
        EXPECT_GT(rightInk, 0) << size.width();
    }
}

namespace {

// A test that reads two power sensors while it runs.
class MeteringTest : public CalTest
{
public:
    MeteringTest(Bench* bench, Preferences* prefs)
        : CalTest(bench, prefs, QStringLiteral("Metering"), QString(), 0, false, false, false, true)
    {
    }
    // Always true, so the test starts with no instruments on the bench.
    bool checkEquipment(bool) override { return true; }
    void writeReport(ReportDocument*) override {}
    // Reads both sensors from the simulator at the generator's 1e9 frequency, then sets done
    // before signalling the end, because the test body polls done.
    void run() override
    {
        auto& sim = vtsim::SimBench::instance();
        sensor = sim.powerAt("usbPowSens", 1e9, 1e6);
        meter = sim.powerAt("powMet", 1e9, 1e6);
        done = true;
        emit testJustFinished();
    }
    using CalTest::cableSetupStep;

    // Written by run() and read by the test body while it polls, hence atomic.
    std::atomic<double> sensor{0.0};
    std::atomic<double> meter{0.0};
    std::atomic<bool> done{false};
};

} // namespace

TEST(SetupPictures, AStartedTestMeasuresThroughTheWiringItsPageShows)
{
    auto& sim = vtsim::SimBench::instance();
    // The simulator is a shared instance; resetting it here and at the end keeps one test's
    // sources and set-ups out of the others.
    sim.reset();
    vtsim::Source generator;
    generator.id = "XKD:80027";
    generator.port = "dut";
    generator.frequencyHz = 1e9;
    generator.levelDbm = 0.0;
    sim.setSource(generator);
    // The meter's reading before any set-up is active is the floor that an unwired instrument
    // reads.
    const double floor = sim.powerAt("powMet", 1e9, 1e6);

    Bench bench;
    Preferences prefs;
    MeteringTest test(&bench, &prefs);
    // The page's picture is set before the start, and starting is what makes that set-up the
    // simulator's active wiring.
    test.page->setSetupImage(QStringLiteral(":/xkd900-pow-sens-mz-2-process.png"));
    test.startTest();
    QElapsedTimer timer;
    timer.start();
    // Polls for at most 5 seconds, processing events so the test's signals are delivered.
    while (!test.done && timer.elapsed() < 5000)
        QApplication::processEvents();
    // Threads are stopped before the first assertion, so a failed ASSERT does not leave a worker
    // running.
    test.stopThreads();
    ASSERT_TRUE(test.done);
    EXPECT_EQ(sim.activeSetup(), "xkd900-pow-sens-mz-2-process");
    // A 0 dBm source read as -0.3 dBm means the pictured path from the DUT to the USB sensor loses
    // 0.3 dB.
    EXPECT_NEAR(test.sensor, -0.3, 0.01);
    EXPECT_NEAR(test.meter, floor, 0.01); // not in the picture: reads nothing

    // The operator's answer to the re-cabling prompt moves the bench to the next step.
    EXPECT_TRUE(test.cableSetupStep(2));
    // Step 2 of the same picture is named with a "#2" suffix; in it, the DUT no longer reaches the
    // USB sensor.
    EXPECT_EQ(sim.activeSetup(), "xkd900-pow-sens-mz-2-process#2");
    EXPECT_FALSE(sim.pathLossDb("dut", "usbPowSens"));
    // The picture has no third step, so the call fails and the bench stays on step 2.
    EXPECT_FALSE(test.cableSetupStep(3));
    EXPECT_EQ(sim.activeSetup(), "xkd900-pow-sens-mz-2-process#2");
    sim.reset();
}

// Builds every QDX7800 session test through the factory and inspects the diagram its page shows.
TEST(SetupPictures, EachQdx7800ChannelPageNamesItsOwnInput)
{
    Bench bench;
    Preferences prefs;
    // One record shared by every test built in the loop.
    RizovOziData record(RizovOziFamily::QDX7800);
    int channelPages = 0;
    for (const SessionTestEntry& entry : SessionCatalogue::testEntries(DeviceName::QDX7800)) {
        SCOPED_TRACE(entry.title.toStdString());
        std::unique_ptr<CalTest> test(
            TestFactory::create({&bench, &prefs, &entry, DeviceName::QDX7800, &record, {}}));
        auto* label = test->page->findChild<ImageLabel*>(QStringLiteral("testSetupPicture"));
        ASSERT_NE(label, nullptr);
        ASSERT_NE(label->diagram(), nullptr);
        const SetupLayout& layout = label->diagram()->layout();

        // Every text the diagram shows is collected; none may still hold a "%d" placeholder.
        QStringList texts;
        QStringList dutConnectors;
        for (const SetupLayout::Node& node : layout.nodes()) {
            texts << node.label;
            for (const SetupLayout::Connector& c : node.connectors) {
                texts << c.name;
                if (node.kind == QLatin1String("dut"))
                    dutConnectors << c.name;
            }
        }
        for (const SetupLayout::Wire& w : layout.wires())
            texts << w.label;
        for (const auto& note : layout.notes())
            texts << note.first;
        for (const QString& text : texts)
            EXPECT_FALSE(text.contains(QLatin1String("%d"))) << text.toStdString();

        // Only tests that take a record channel must name a particular input; the others are
        // checked only for placeholders.
        if (entry.testClass->arguments != TestArguments::RecordChannel)
            continue;
        ++channelPages;
        // The argument counts from zero while the inputs count from one: argument 0 gives "RF IN
        // 1".
        const QString input = QStringLiteral("RF IN %1").arg(entry.argument + 1);
        // Exactly one DUT connector, the channel's own input.
        EXPECT_EQ(dutConnectors, QStringList{input});
        ASSERT_FALSE(layout.notes().isEmpty());
        EXPECT_TRUE(layout.notes().first().first.contains(input))
            << layout.notes().first().first.toStdString();
    }
    // At least one channel page must exist, so the checks above did not pass with nothing to
    // check.
    EXPECT_GT(channelPages, 0);
}
