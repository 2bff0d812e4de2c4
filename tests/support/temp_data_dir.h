#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qv::test {

// Points QUORVANE_DATA_DIR at a fresh temporary folder for the life of the
// object, so no test touches the real documents folder or preferences.
class TempDataDir {
public:
    TempDataDir()
        : _previous(qgetenv("QUORVANE_DATA_DIR"))
    {
        EXPECT_TRUE(_dir.isValid());
        qputenv("QUORVANE_DATA_DIR", _dir.path().toUtf8());
    }
    ~TempDataDir()
    {
        if (_previous.isEmpty())
            qunsetenv("QUORVANE_DATA_DIR");
        else
            qputenv("QUORVANE_DATA_DIR", _previous);
    }
    TempDataDir(const TempDataDir &) = delete;
    TempDataDir &operator=(const TempDataDir &) = delete;

    QString path() const { return _dir.path(); }
    QString filePath(const QString &name) const { return _dir.filePath(name); }

private:
    QByteArray _previous;
    QTemporaryDir _dir;
};

// Base fixture for tests that need a data folder.
class DataDirTest : public ::testing::Test {
protected:
    TempDataDir dataDir;
};

} // namespace qv::test
