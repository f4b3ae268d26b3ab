/*
 * Keeps the app's settings in memory as a juce::PropertiesFile but writes them to disk itself. An
 * existing file is checked, and moved away if it fails, before JUCE reads it; after that several
 * getters check or limit a value as it is read, while the setters store what they are given. A
 * changed value makes JUCE send a change message, which starts a timer, and save writes the whole
 * file when the timer fires or the object is destroyed.
 */
#include "app_settings.h"

#include "durable_file.h"
#include "locations.h"

namespace
{
const juce::String audioDeviceKey ("audioDevice");
const juce::String pluginStateKey ("pluginState");
const juce::String windowKey ("window");
const juce::String sleepTimerKey ("sleepTimerSeconds");
const juce::String sessionFolderKey ("sessionFolder");
const juce::String volumeKey ("volumeDb");
const juce::String noiseColourKey ("noiseColour");
const juce::String noiseLevelKey ("noiseDb");

// Moving a slider makes many changes in a second; the file is written once they stop.
constexpr int saveDelayMilliseconds = 1000;

// Kestrova's settings are a few kilobytes; anything far larger is not one of them.
constexpr juce::int64 largestSettingsFile = 1 << 20;

bool isPlainCharacter (juce::juce_wchar c)
{
    return (c >= 0x20 && c <= 0x7e) || c == '\t' || c == '\n' || c == '\r';
}

bool entitiesAreComplete (const juce::String& text)
{
    // Each & needs a ; at most 8 places on, with only letters, digits and # between them:
    // &#128512; just fits, while a text cut off after &am fails.
    for (auto index = text.indexOfChar ('&'); index >= 0; index = text.indexOfChar (index + 1, '&'))
    {
        const auto end = text.indexOfChar (index, ';');

        if (end < 0 || end - index > 8 || ! text.substring (index + 1, end).containsOnly ("#abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"))
            return false;
    }

    return true;
}
} // namespace

AppSettings::AppSettings()
{
    // The order matters: PropertiesFile reads the file as it is constructed, so a damaged one has
    // to be out of the way by then.
    setAsideIfDamaged();
    checkWritable();
    properties = std::make_unique<juce::PropertiesFile> (getFile(), fileOptions());
    properties->addChangeListener (this);
}

AppSettings::~AppSettings()
{
    // This can still call onSaved, so whatever that function uses has to outlive this object.
    save();
    properties->removeChangeListener (this);
    properties->setNeedsToBeSaved (false); // JUCE's own save would not be durable
}

juce::PropertiesFile::Options AppSettings::fileOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // A negative delay turns off JUCE's own timed save, leaving the writing to save().
    options.millisecondsBeforeSaving = -1;
    return options;
}

juce::File AppSettings::getFile() const
{
    return locations::settingsFile();
}

bool AppSettings::claimForThisCopy()
{
    // Zero means no waiting: the answer comes at once when another copy holds the lock. The lock's
    // name contains a hash of the settings file's path, so it is tied to that file and not to the
    // app as such.
    return copyLock.enter (0);
}

bool AppSettings::isSafeXmlText (const juce::String& text)
{
    const auto declaration = text.indexOf ("<?");
    auto plain = true;

    for (auto character = text.getCharPointer(); plain && ! character.isEmpty(); ++character)
        plain = isPlainCharacter (*character);

    // One <? is allowed, at index 0; one further on, or a second, fails the text, and so does <!,
    // which begins a DOCTYPE, a comment or CDATA.
    return plain && entitiesAreComplete (text) && ! text.contains ("<!")
           && (declaration < 0 || (declaration == 0 && text.indexOf (2, "<?") < 0));
}

/** Where a damaged settings file is kept: "Kestrova.settings.damaged", or the first free of
    "Kestrova.settings (2).damaged" and on, numbered as file managers number copies.
*/
juce::File AppSettings::damagedCopyName (const juce::File& file)
{
    auto copy = file.getSiblingFile (file.getFileName() + ".damaged");

    for (int number = 2; copy.exists(); ++number)
        copy = file.getSiblingFile (file.getFileName() + " (" + juce::String (number) + ").damaged");

    return copy;
}

void AppSettings::setAsideIfDamaged()
{
    const auto file = getFile();

    if (! file.existsAsFile())
        return;

    const auto tooLarge = file.getSize() > largestSettingsFile;

    // The size is tested first, so that a huge file is not loaded. Parsing comes last and catches
    // what the text check cannot, such as a missing end tag.
    if (! tooLarge && isSafeXmlText (file.loadFileAsString()) && juce::parseXML (file) != nullptr)
        return;

    const auto copy = damagedCopyName (file);

    if (file.moveFileTo (copy))
        foundProblems.add ("The settings file was damaged: it is kept as " + copy.getFullPathName() + " and the defaults are used.");
    else
        foundProblems.add ("The settings file " + file.getFullPathName() + " is damaged and cannot be moved aside: the defaults are used.");
}

void AppSettings::checkWritable()
{
    const auto file = getFile();

    if (file.isDirectory())
        foundProblems.add ("Settings cannot be saved: " + file.getFullPathName() + " is a folder.");
    else if (! file.existsAsFile() && ! file.getParentDirectory().createDirectory())
        foundProblems.add ("Settings cannot be saved: the folder " + file.getParentDirectory().getFullPathName() + " cannot be made.");
}

//==============================================================================
std::unique_ptr<juce::XmlElement> AppSettings::audioDeviceState() const
{
    const auto text = properties->getValue (audioDeviceKey);

    // Checked again although the file was checked at the start: a value kept in an attribute has
    // its markup escaped there, so that check did not see it.
    if (text.isEmpty() || ! isSafeXmlText (text))
        return nullptr;

    return juce::parseXML (text);
}

void AppSettings::setAudioDeviceState (const juce::XmlElement* state)
{
    if (state == nullptr)
        properties->removeValue (audioDeviceKey);
    else
        properties->setValue (audioDeviceKey, state);
}

juce::MemoryBlock AppSettings::pluginState() const
{
    juce::MemoryBlock state;

    // This fails for a missing value too, as JUCE's encoding begins with the size and a dot. A
    // failed decoding may already have resized the block, hence the reset.
    if (! state.fromBase64Encoding (properties->getValue (pluginStateKey)))
        state.reset();

    return state;
}

void AppSettings::setPluginState (const juce::MemoryBlock& state)
{
    properties->setValue (pluginStateKey, state.toBase64Encoding());
}

juce::String AppSettings::windowState() const
{
    return properties->getValue (windowKey);
}

void AppSettings::setWindowState (const juce::String& state)
{
    properties->setValue (windowKey, state);
}

double AppSettings::sleepTimerSeconds() const
{
    return juce::jmax (0.0, properties->getDoubleValue (sleepTimerKey, 0.0));
}

void AppSettings::setSleepTimerSeconds (double seconds)
{
    properties->setValue (sleepTimerKey, seconds);
}

juce::File AppSettings::lastSessionFolder() const
{
    const auto path = properties->getValue (sessionFolderKey);
    // juce::File expects an absolute path, so a missing or relative value gives an empty File
    // instead.
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

void AppSettings::setLastSessionFolder (const juce::File& folder)
{
    properties->setValue (sessionFolderKey, folder.getFullPathName());
}

double AppSettings::numberIn (const juce::String& key, const sound_ranges::Range& range, double fallback) const
{
    const auto value = properties->getDoubleValue (key, fallback);
    // NaN and infinity give the fallback. Text that is not a number reads as 0 and is then
    // clamped.
    return std::isfinite (value) ? range.clamp (value) : fallback;
}

double AppSettings::volumeDb() const
{
    return numberIn (volumeKey, sound_ranges::volumeDb, sound_ranges::volumeDb.maximum);
}

void AppSettings::setVolumeDb (double decibels)
{
    properties->setValue (volumeKey, decibels);
}

juce::String AppSettings::noiseColour() const
{
    const auto word = properties->getValue (noiseColourKey);
    return sound_ranges::noiseColours().contains (word) ? word : sound_ranges::noiseColours()[0];
}

void AppSettings::setNoiseColour (const juce::String& colour)
{
    properties->setValue (noiseColourKey, colour);
}

double AppSettings::noiseDb() const
{
    return numberIn (noiseLevelKey, sound_ranges::noiseDb, sound_ranges::defaultNoiseDb);
}

void AppSettings::setNoiseDb (double decibels)
{
    properties->setValue (noiseLevelKey, decibels);
}

void AppSettings::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Starting a timer that is already running begins its delay again.
    startTimer (saveDelayMilliseconds);
}

void AppSettings::timerCallback()
{
    save();
}

bool AppSettings::save()
{
    stopTimer();

    if (! properties->needsToBeSaved())
        return true;

    const auto result = durable_file::replaceWithText (getFile(), asXmlText());
    // A failed save leaves the settings marked as unsaved, so the next change or the destructor
    // tries again and hasLostChanges can tell.
    properties->setNeedsToBeSaved (result.failed());
    lastSaveFailure = result.failed() ? "Settings not saved (" + result.getErrorMessage() + "): " + getFile().getFullPathName() : juce::String();

    if (onSaved != nullptr)
        onSaved();

    return result.wasOk();
}

/** The file as juce::PropertiesFile writes and reads it: a value that is XML as an element of its
    own, any other in the "val" attribute.
*/
juce::String AppSettings::asXmlText() const
{
    juce::XmlElement document ("PROPERTIES");
    const auto& values = properties->getAllProperties();

    for (int i = 0; i < values.size(); ++i)
    {
        auto* entry = document.createNewChildElement ("VALUE");
        entry->setAttribute ("name", values.getAllKeys()[i]);

        // parseXML gives null for plain text such as -12.5, which sends the value to the
        // attribute. The release hands the element to its new parent, which deletes it.
        if (auto element = juce::parseXML (values.getAllValues()[i]))
            entry->addChildElement (element.release());
        else
            entry->setAttribute ("val", values.getAllValues()[i]);
    }

    return document.toString();
}

void AppSettings::takeAsFoundAtStart()
{
    foundAtStart = properties->getAllProperties();
}

bool AppSettings::hasLostChanges() const
{
    // A setting changed and then put back leaves nothing to lose, hence the comparison with the
    // values found at the start.
    return properties->needsToBeSaved() && properties->getAllProperties() != foundAtStart;
}
