/*
 * Look-ups into the catalogue's maps: each gives a pointer into its map, valid while that map is
 * unchanged, or null for an absent key.
 */
#include "shell/config/permission_catalogue.h"

namespace shell {

const PermissionEntry* PermissionManifest::entry(std::string_view identifier) const
{
    auto it = permissions.find(identifier);
    return it == permissions.end() ? nullptr : &it->second;
}

const PermissionGroup* PermissionManifest::group(std::string_view identifier) const
{
    // The default set is checked first, so it wins over a same-named entry in groups.
    if (identifier == default_set.identifier)
        return &default_set;
    auto it = groups.find(identifier);
    return it == groups.end() ? nullptr : &it->second;
}

const PermissionManifest* PermissionCatalogue::module(std::string_view key) const
{
    auto it = modules.find(key);
    return it == modules.end() ? nullptr : &it->second;
}

}  // namespace shell
