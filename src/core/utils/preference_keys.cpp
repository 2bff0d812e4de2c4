/*
 * Reads a preference as trimmed text, or the key's default when it is unset or blank.
 */
#include "core/utils/preference_keys.h"

#include "core/utils/data_paths.h"

namespace qv {

QString preferenceText(const PreferenceKey &key)
{
    const QString stored = openPreferences()->value(key.key()).toString().trimmed();
    return stored.isEmpty() ? key.defaultValue() : stored;
}

} // namespace qv
