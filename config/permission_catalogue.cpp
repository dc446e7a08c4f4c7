/*
 * Expands a permission reference into the commands it allows and denies and the scopes it grants
 * per module. Expansion looks up the module, takes an entry directly, and for a group recurses
 * into each member. It keeps a stack of the sets open on the current path to detect a set that
 * contains itself.
 */
#include "config/permission_catalogue.h"

#include <algorithm>

namespace plovet::config {

// "core:event" gives "event"; a key without the prefix, such as a service's name, comes back
// unchanged.
std::string_view shell_module_of(std::string_view module_key)
{
    constexpr std::string_view core_prefix = "core:";
    if (module_key.starts_with(core_prefix))
        module_key.remove_prefix(core_prefix.size());
    return module_key;
}

namespace {

class Expansion {
public:
    explicit Expansion(const shell::PermissionCatalogue& catalogue) : m_catalogue(catalogue) {}

    base::Outcome add(std::string_view module_key, std::string_view identifier)
    {
        const shell::PermissionManifest* module = m_catalogue.module(module_key);
        if (!module)
            return base::Error{"no permission module `" + std::string(module_key) + "`",
                               base::ErrorKind::Invalid};
        std::string reference = std::string(module_key) + ":" + std::string(identifier);

        // An entry is looked up before a group, so if an identifier names both, the entry is used.
        if (const shell::PermissionEntry* entry = module->entry(identifier)) {
            for (const auto& command : entry->allowed_commands)
                m_result.allowed.push_back({std::string(module_key), command});
            for (const auto& command : entry->denied_commands)
                m_result.denied.push_back({std::string(module_key), command});
            if (entry->scope_allow) {
                // Scopes from several entries of one module are appended under that module key in
                // member order; nothing is removed as a duplicate.
                auto& scope = m_result.scope_allow[std::string(module_key)];
                scope.insert(scope.end(), entry->scope_allow->begin(), entry->scope_allow->end());
            }
            return base::Outcome::success();
        }

        const shell::PermissionGroup* group = module->group(identifier);
        if (!group)
            return base::Error{"no permission `" + reference + "`", base::ErrorKind::Invalid};
        // A set met again on the way down contains itself and would never end.
        if (std::find(m_open_sets.begin(), m_open_sets.end(), reference) != m_open_sets.end())
            return base::Error{"the permission set `" + reference + "` contains itself",
                               base::ErrorKind::Invalid};
        m_open_sets.push_back(reference);
        for (const auto& member : group->members) {
            // The member "core:menu:new" splits at its last colon into module "core:menu" and
            // identifier "new"; a member without a colon stays in the current module.
            auto colon = member.rfind(':');
            PLOVET_TRY(colon == std::string::npos ? add(module_key, member)
                                                  : add(std::string_view(member).substr(0, colon),
                                                        std::string_view(member).substr(colon + 1)));
        }
        // An error returns before this pop, which does no harm because expand_permission drops the
        // whole Expansion on failure.
        m_open_sets.pop_back();
        return base::Outcome::success();
    }

    // Moves the result out, so take is meant to be called once, after the last add.
    ExpandedPermissions take() { return std::move(m_result); }

private:
    const shell::PermissionCatalogue& m_catalogue;
    ExpandedPermissions m_result;
    std::vector<std::string> m_open_sets;
};

}  // namespace

base::Result<ExpandedPermissions> expand_permission(const shell::PermissionCatalogue& catalogue,
                                                    std::string_view reference)
{
    // "core:menu:default" splits into module key "core:menu" and identifier "default", which keeps
    // the colon inside "core:" keys.
    auto colon = reference.rfind(':');
    if (colon == std::string_view::npos)
        return base::Error{"the permission reference `" + std::string(reference) +
                           "` names no module",
                           base::ErrorKind::Invalid};
    Expansion expansion(catalogue);
    PLOVET_TRY(expansion.add(reference.substr(0, colon), reference.substr(colon + 1)));
    return expansion.take();
}

}  // namespace plovet::config
