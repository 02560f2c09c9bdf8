#include "wavfile.h"

#include <sys/stat.h>

namespace
{
int chunkname (const char* name)
{
    return (int) juce::ByteOrder::littleEndianInt (name);
}

// Where the samples of a WAV start: just after the header of its "data" chunk; -1 for none. The reader finds it too
// but does not say, so the chunks before it are walked here (in RIFF and RF64 alike they give their real sizes).
juce::int64 datastart (juce::InputStream& in)
{
    const int riff = in.readInt();
    in.skipNextBytes (4);
    if ((riff != chunkname ("RIFF") && riff != chunkname ("RF64")) || in.readInt() != chunkname ("WAVE"))
        return -1;
    while (! in.isExhausted())
    {
        const int type = in.readInt();
        const auto size = (juce::uint32) in.readInt();
        if (type == chunkname ("data"))
            return in.getPosition();
        in.setPosition (in.getPosition() + size + (size & 1));
    }
    return -1;
}
} // namespace

wavreader::wavreader (std::unique_ptr<juce::AudioFormatReader> r, juce::int64 frames)
    : reader (std::move (r)), held (frames)
{
}

std::unique_ptr<wavreader> wavreader::open (const juce::File& file, juce::String& error)
{
    auto stream = file.createInputStream();
    if (stream == nullptr)
    {
        error = "cannot open " + file.getFullPathName();
        return nullptr;
    }
    const auto start = datastart (*stream);
    const auto size = stream->getTotalLength();
    stream->setPosition (0);

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream.release(), true));
    if (reader == nullptr)
    {
        error = file.getFullPathName() + " is not a WAV file this can read";
        return nullptr;
    }
    if (reader->numChannels < 1 || reader->numChannels > 16)
    {
        error = "a WAV of 1 to 16 channels is needed; " + file.getFileName() + " has " + juce::String (reader->numChannels);
        return nullptr;
    }
    if (reader->sampleRate < 1000.0)
    {
        error = file.getFileName() + " has a sample rate that is not usable (" + juce::String (reader->sampleRate) + " Hz)";
        return nullptr;
    }

    // Only the frames whose bytes are in the file count: the length the header claims, limited by the bytes from the
    // data chunk's start to the end of the file. Reading cannot tell, as the reader hands out silence past the end
    // of the file and calls that success. A WAV that wraps compressed data (the reader is then another format's)
    // has no fixed frame size, and its decoder knows its length.
    juce::int64 frames = reader->lengthInSamples;
    const auto framebytes = (juce::int64) reader->numChannels * reader->bitsPerSample / 8;
    if (reader->getFormatName() == format.getFormatName() && start >= 0 && framebytes > 0)
        frames = std::min (frames, std::max<juce::int64> (0, size - start) / framebytes);
    return std::unique_ptr<wavreader> (new wavreader (std::move (reader), frames));
}

bool wavreader::read (juce::AudioBuffer<float>& block, int count)
{
    if (count < 0 || count > held - position || ! reader->read (&block, 0, count, position, true, true))
        return false;
    position += count;
    return true;
}

wavwriter::wavwriter (const juce::File& file) : destination (file), temporary (file, juce::TemporaryFile::useHiddenFile)
{
}

std::unique_ptr<wavwriter> wavwriter::open (const juce::File& file, int channels, double rate, juce::String& error)
{
    std::unique_ptr<wavwriter> w (new wavwriter (file));
    auto out = std::make_unique<juce::FileOutputStream> (w->temporary.getFile());
    if (out->failedToOpen())
    {
        error = "cannot write " + file.getFullPathName() + ": " + out->getStatus().getErrorMessage();
        return nullptr;
    }
    juce::WavAudioFormat format;
    w->writer.reset (format.createWriterFor (out.get(), rate, (unsigned) channels, 32, {}, 0));
    if (w->writer == nullptr)
    {
        error = "cannot write a WAV of " + juce::String (channels) + " channels at " + juce::String (rate) + " Hz";
        return nullptr;
    }
    w->stream = out.release(); // the writer owns it now
    return w;
}

juce::String wavwriter::failed (const juce::String& doing) const
{
    const auto status = stream->getStatus();
    return doing + " " + destination.getFullPathName() + " failed"
           + (status.failed() ? ": " + status.getErrorMessage() : juce::String());
}

bool wavwriter::write (const juce::AudioBuffer<float>& block, juce::String& error)
{
    if (writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples()))
        return true;
    error = failed ("writing");
    return false;
}

bool wavwriter::finish (juce::String& error)
{
    // The header now holds the length; then all goes to the disk. A write cut short is not always an error of the
    // stream, but it leaves the file shorter than the stream's position.
    const bool headed = writer->flush();
    const auto end = stream->getPosition();
    stream->flush();
    const bool whole = headed && stream->getStatus().wasOk() && temporary.getFile().getSize() == end;
    if (! whole)
        error = failed ("finishing");
    writer.reset();
    stream = nullptr;
    if (! whole)
        return false;

    // The new file takes the place of the old one as it was: readable by those who could read it before.
    struct stat old {};
    if (stat (destination.getFullPathName().toRawUTF8(), &old) == 0)
        chmod (temporary.getFile().getFullPathName().toRawUTF8(), old.st_mode & 07777);
    if (! temporary.overwriteTargetFileWithTemporary())
    {
        error = "cannot replace " + destination.getFullPathName();
        return false;
    }
    return true;
}

std::optional<wavaudio> readwav (const juce::File& file, juce::String& error)
{
    auto reader = wavreader::open (file, error);
    if (reader == nullptr)
        return std::nullopt;
    if (reader->frames() > (juce::int64) std::numeric_limits<int>::max() / 2)
    {
        error = file.getFileName() + " is too long to hold in memory";
        return std::nullopt;
    }
    wavaudio audio;
    audio.rate = reader->rate();
    audio.samples.setSize (reader->channels(), (int) reader->frames());
    if (! reader->read (audio.samples, (int) reader->frames()))
    {
        error = "cannot read the samples of " + file.getFullPathName();
        return std::nullopt;
    }
    return audio;
}

bool writewav (const juce::File& file, const juce::AudioBuffer<float>& samples, double rate, juce::String& error)
{
    auto writer = wavwriter::open (file, samples.getNumChannels(), rate, error);
    return writer != nullptr && writer->write (samples, error) && writer->finish (error);
}
