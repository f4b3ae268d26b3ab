// Where the programs find the plug-in module and the sessions: the user's folders before the
// installed prefix, the build's own files only for programs run from the build folder, session
// names against paths, and kestrova-render finding both without being told.

#include "locations.h"
#include "module_path.h"
#include "temporary_folder.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>
#include <sys/wait.h>

namespace
{
/** A scratch home and install prefix, with a program placed in <prefix>/bin. */
struct Tree
{
    // Removes whatever a test left in the tree, including files written by a renderer it ran.
    ~Tree() { root.deleteRecursively(); }

    juce::File file (const juce::String& path) const { return root.getChildFile (path); }

    // Creates the folders on the way, so a test can name a nested path at once. The default text
    // is a small session with a beat and an end, enough where just the file's place matters.
    juce::File make (const juce::String& path, const juce::String& text = "0:00 beat 10\n0:01 end\n") const
    {
        const auto target = file (path);
        target.getParentDirectory().createDirectory();
        target.replaceWithText (text);
        return target;
    }

    // Placing the program in usr/bin makes usr its prefix, which is why tests put installed files
    // under usr/lib and usr/share. The program itself need not exist for these lookups.
    locations::Context context() const { return { file ("home"), file ("home/.local/share"), file ("usr/bin/kestrova-render"), {} }; }

    const juce::File root = makeTemporaryFolder ("kestrova-locations-test");
};
} // namespace

// Adds the two modules one at a time, the user's last, so the final check shows it winning while
// the installed one is still there. Empty folders are enough for the search.
TEST (Locations, ModuleIsTheUsersThenTheInstalledOne)
{
    Tree tree;
    const auto users = tree.file ("home/.vst3/Kestrova.vst3");
    const auto installed = tree.file ("usr/lib/vst3/Kestrova.vst3");

    EXPECT_EQ (locations::pluginModule (tree.context()), juce::File()) << "none installed";

    installed.createDirectory();
    EXPECT_EQ (locations::pluginModule (tree.context()), installed);

    users.createDirectory();
    EXPECT_EQ (locations::pluginModule (tree.context()), users);
}

// Listeners' saved settings are found where every release before kept them: JUCE's settings
// file for the app's name and folder, and in ~/.config itself, whatever $XDG_CONFIG_HOME says.
TEST (Locations, TheAppsSettingsStayWhereTheyAlwaysWere)
{
    Tree tree;
    EXPECT_EQ (locations::settingsFile (tree.context()), tree.file ("home/.config/Kestrova/Kestrova.settings"));

    juce::PropertiesFile::Options before;
    before.applicationName = "Kestrova";
    before.filenameSuffix = ".settings";
    before.folderName = ".config/Kestrova";
    // Called without a context, this gives the real user's path. Both sides only compute a path,
    // so the listener's own settings are not touched.
    EXPECT_EQ (locations::settingsFile(), before.getDefaultFile());
    EXPECT_TRUE (locations::settingsPlaceForHelp().endsWith ("/Kestrova/Kestrova.settings"));
}

// Two folders hold a focus session, and only the installed one holds sleep, so one set of files
// shows both the preference and the fallback.
TEST (Locations, SessionsByNameComeFromTheUsersFolderFirst)
{
    Tree tree;
    const auto installed = tree.make ("usr/share/kestrova/sessions/focus.kses");
    tree.make ("usr/share/kestrova/sessions/sleep.kses");
    const auto users = tree.make ("home/.local/share/kestrova/sessions/focus.kses");
    const auto context = tree.context();

    EXPECT_EQ (locations::findSession ("focus", context), users);
    EXPECT_EQ (locations::findSession ("focus.kses", context), users);
    EXPECT_EQ (locations::findSession ("sleep", context), tree.file ("usr/share/kestrova/sessions/sleep.kses"));

    // With the user's copy gone, the same name falls back to the installed session.
    users.deleteFile();
    EXPECT_EQ (locations::findSession ("focus", context), installed);

    // From the installed folder, "../sessions/sleep" would lead back to the real sleep.kses. Its
    // empty result shows that a name with a slash is refused, not merely missing.
    for (const auto* notAName : { "", "nap", "../sessions/sleep", "sessions/sleep", ".kses", "/tmp/sleep" })
        EXPECT_EQ (locations::findSession (notAName, context), juce::File()) << notAName;

    // A program reached some other way than from its prefix finds the folder its build installs into.
    auto elsewhere = context;
    elsewhere.executable = tree.file ("opt/tools/bin/kestrova-render");
    // The prefix is now opt/tools, which holds no sessions, so nothing is found until
    // installedSessions is filled in.
    EXPECT_EQ (locations::findSession ("sleep", elsewhere), juce::File());
    elsewhere.installedSessions = tree.file ("usr/share/kestrova/sessions");
    EXPECT_EQ (locations::findSession ("sleep", elsewhere), tree.file ("usr/share/kestrova/sessions/sleep.kses"));
}

TEST (Locations, ANameThatFindsNoSessionListsTheSessionsAndTheFoldersSearched)
{
    Tree tree;
    tree.make ("usr/share/kestrova/sessions/sleep.kses");
    tree.make ("usr/share/kestrova/sessions/focus.kses");
    tree.make ("home/.local/share/kestrova/sessions/focus.kses");
    tree.make ("home/.local/share/kestrova/sessions/evening.kses");
    tree.make ("work/notes.kses");
    const auto context = tree.context();
    const auto work = tree.file ("work");
    // The expected order is the search order: working folder, user's sessions, installed sessions.
    const auto searched = "(looked in " + work.getFullPathName() + ", " + tree.file ("home/.local/share/kestrova/sessions").getFullPathName() + ", "
                          + tree.file ("usr/share/kestrova/sessions").getFullPathName() + "); ";

    // focus is in both folders but is listed once, and notes is left out because the working
    // folder is not a session folder.
    EXPECT_EQ (locations::sessionNames (context), juce::StringArray ({ "evening", "focus", "sleep" }));

    for (const auto* typo : { "sleeep", "", "sleep.txt" })
        EXPECT_EQ (locations::missingSessionMessage (typo, work, context),
                   "no session is named '" + juce::String (typo) + "' " + searched + "the sessions are evening, focus, sleep")
            << typo;

    // An empty message means that the name was found; notes.kses is found in the working folder.
    for (const auto* found : { "sleep", "focus.kses", "notes.kses" })
        EXPECT_EQ (locations::missingSessionMessage (found, work, context), juce::String()) << found;

    for (const auto* path : { "/nonexistent/night.kses", "sessions/sleeep", "../sleep" })
        EXPECT_EQ (locations::missingSessionMessage (path, work, context), juce::String()) << path << ": reading the path reports it";
}

TEST (Locations, AFileInTheWorkingFolderWinsOverASessionOfThatName)
{
    Tree tree;
    tree.make ("usr/share/kestrova/sessions/focus.kses");
    // The local file has no .kses ending and still wins, because the name is first tried exactly
    // as given.
    const auto local = tree.make ("work/focus");
    const auto context = tree.context();

    EXPECT_EQ (locations::resolveSession ("focus", tree.file ("work"), context), local);
    EXPECT_EQ (locations::resolveSession ("focus", tree.file ("elsewhere"), context), tree.file ("usr/share/kestrova/sessions/focus.kses"));
    // A name found nowhere becomes a path in the working folder, even though no such file exists.
    EXPECT_EQ (locations::resolveSession ("missing", tree.file ("work"), context), tree.file ("work/missing")) << "reading it reports the path given";
}

TEST (Locations, OnlyAProgramInTheBuildFolderUsesTheBuildsFiles)
{
    Tree tree;
    auto context = tree.context();
    const auto sourceSessions = juce::File (KESTROVA_SOURCE_DIR).getChildFile ("sessions");

    // The scratch program lies outside the build folder, so neither of the build's places may be
    // offered.
    EXPECT_FALSE (locations::moduleCandidates (context).contains (builtModule()));
    EXPECT_FALSE (locations::sessionFolders (context).contains (sourceSessions));

    // The running test program is itself in the build folder, so using its path switches those
    // places on.
    context.executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
    EXPECT_EQ (locations::pluginModule (context), builtModule());
    // Last in the list, so the user's and the installed sessions still come first.
    EXPECT_EQ (locations::sessionFolders (context).getLast(), sourceSessions);
}

TEST (Locations, RendererFindsTheModuleAndASessionByNameUnaided)
{
    Tree tree;
    // The tone and beat give the summary checked below: left 220 Hz, right 220 + 10 = 230 Hz.
    tree.make ("home/.local/share/kestrova/sessions/short.kses", "0:00 beat 10 tone 220 level -24\n0:01 end\n");
    const auto summary = tree.file ("summary.txt");
    const auto errors = tree.file ("err.txt");

    // HOME and XDG_DATA_HOME point into the scratch tree, so no module installed for this user counts.
    const auto command = "cd '" + tree.root.getFullPathName() + "' && env HOME='" + tree.file ("home").getFullPathName()
                         + "' XDG_DATA_HOME= '" KESTROVA_RENDER_PATH "' --quiet --session short out.wav >summary.txt 2>err.txt";
    // The commands are chained with &&, so a failed cd also gives a nonzero status. Output lands
    // in the scratch root, where the summary and errors are read back.
    const auto status = std::system (command.toRawUTF8());

    EXPECT_EQ (status, 0) << errors.loadFileAsString();
    EXPECT_TRUE (summary.loadFileAsString().contains ("left 220.000 Hz, right 230.000 Hz")) << summary.loadFileAsString();
}

TEST (Locations, RendererWithoutAModuleSaysWhereItLooked)
{
    Tree tree;
    const auto renderer = tree.file ("usr/bin/kestrova-render");
    renderer.getParentDirectory().createDirectory();
    // A copy is run because the program's own place sets its prefix: from usr/bin in the tree it
    // looks in usr/lib/vst3 and not among the build's files.
    ASSERT_TRUE (juce::File (KESTROVA_RENDER_PATH).copyFileTo (renderer));
    renderer.setExecutePermission (true);

    const auto command = "cd '" + tree.root.getFullPathName() + "' && env HOME='" + tree.file ("home").getFullPathName()
                         + "' '" + renderer.getFullPathName() + "' --quiet out.wav 2>err.txt";
    const auto status = std::system (command.toRawUTF8());
    const auto message = tree.file ("err.txt").loadFileAsString();

    // std::system returns a wait status, in which an exit code of 1 appears as 256 on Linux, so
    // the code has to be extracted first.
    EXPECT_EQ (WEXITSTATUS (status), 1);
    EXPECT_TRUE (message.contains ("looked for " + tree.file ("home/.vst3/Kestrova.vst3").getFullPathName() + " and "
                                   + tree.file ("usr/lib/vst3/Kestrova.vst3").getFullPathName()))
        << message;
}
