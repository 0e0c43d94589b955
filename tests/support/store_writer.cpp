// Writes plan-like values into a settings store, round after round, the way a user typing
// into the editor does, and checks every value it reads back. Tests run it as a second
// program sharing the store, and kill it at random moments.
//
// store_writer <file> <writer> <key prefix> <key count> <rounds, 0 = until killed>
//              <longest value> <seed>
// Exit status: 0 done, 1 bad arguments, 2 the store reported an error, 3 a value read back
// was not whole.

#include "shell/SettingsStore.h"
#include "support/StoreTestValue.h"

#include <QRandomGenerator>
#include <QString>
#include <cstdio>

using namespace deckwright;

int main(int argc, char** argv)
{
    if (argc != 8) {
        std::fprintf(stderr, "usage: store_writer <file> <writer> <key prefix> <key count> "
                             "<rounds> <longest value> <seed>\n");
        return 1;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    const QString writer = QString::fromLocal8Bit(argv[2]);
    const QString prefix = QString::fromLocal8Bit(argv[3]);
    const int keyCount = QByteArray(argv[4]).toInt();
    const int rounds = QByteArray(argv[5]).toInt();
    const int longest = QByteArray(argv[6]).toInt();
    QRandomGenerator random(QByteArray(argv[7]).toUInt());
    if (keyCount <= 0 || longest <= 0)
        return 1;

    try {
        SettingsStore store(file);
        for (int round = 1; rounds == 0 || round <= rounds; ++round) {
            const QString key = prefix + QString::number(round % keyCount);
            store.SaveSetting(kApplicationName, kProductTitle, key,
                              testing::makeStoreTestValue(writer, round, random.bounded(longest)));
            const QString readKey = prefix + QString::number(random.bounded(keyCount));
            const QString readBack = store.GetSetting(kApplicationName, kProductTitle, readKey);
            if (!readBack.isEmpty() && !testing::parseStoreTestValue(readBack)) {
                std::fprintf(stderr, "store_writer: %s holds a torn value\n", qPrintable(readKey));
                return 3;
            }
        }
    } catch (const StoreError& error) {
        std::fprintf(stderr, "store_writer: %s\n", error.what());
        return 2;
    }
    return 0;
}
