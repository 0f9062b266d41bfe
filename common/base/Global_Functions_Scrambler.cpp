#include "common/base/Global_Functions_Scrambler.h"

#include "common/base/Global_Functions_System.h"
#include "platform/basic/Basic.h"
#include "platform/paths/Paths.h"
#include "platform/system/System.h"

#include <QFile>
#include <QSaveFile>

namespace Global_Functions {

namespace {

int streamByte(basic::Generator& g)
{
    return static_cast<int>(basic::Int(256.0 * static_cast<double>(g.next())));
}

// The copy runs at raised priority; whatever happens, the process goes back
// to normal when it ends.
struct RaisedPriority {
    RaisedPriority() { ProcessPriorityFunctions::SetProcessPriority(0, 0, sys::RealTime); }
    ~RaisedPriority() { ProcessPriorityFunctions::SetProcessPriority(0, 0, sys::Normal); }
};

} // namespace

QByteArray ScrambleBytes(const QByteArray& data, const QString& key)
{
    basic::Generator& g = basic::SharedGenerator();
    const int L = static_cast<int>(key.size());
    g.reseed(-1.0f);
    g.randomize(static_cast<double>(L));
    int32_t seed = 0;
    for (int i = 1; i <= L; ++i) {
        const int c = key.at(i - 1).unicode() & 0xFF;
        const uint32_t add = static_cast<uint32_t>(streamByte(g) ^ c ^ (i % 256));
        seed = static_cast<int32_t>(static_cast<uint32_t>(seed) + add);  // wraps at 32 bits
    }
    g.reseed(-1.0f);
    g.randomize(static_cast<double>(seed));
    QByteArray out = data;
    for (qsizetype j = 0; j < out.size(); ++j)
        out[j] = static_cast<char>(static_cast<uint8_t>(out[j]) ^ streamByte(g));
    return out;
}

int16_t ScrambleFile(const QString& sourcePath, const QString& targetPath, const QString& key)
{
    if (key.isEmpty())
        return 0;
    RaisedPriority priority;
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray plain = source.readAll();
    if (plain.isEmpty() || plain.size() != source.size())
        return 0;
    source.close();

    const QByteArray scrambled = ScrambleBytes(plain, key);
    QSaveFile target(targetPath);
    if (!target.open(QIODevice::WriteOnly))
        return 0;
    if (target.write(scrambled) != scrambled.size()) {
        target.cancelWriting();
        return 0;
    }
    // The commit syncs the bytes before the rename; the name is on the disk
    // once the folder is synced too.
    if (!target.commit())
        return 0;
    paths::syncFolderOf(targetPath);
    return 1;
}

} // namespace Global_Functions
