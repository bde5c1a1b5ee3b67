/*
 * Composes the text, caption and, in one case, the icon for a registry failure, and shows nothing
 * itself. The key path enters only the two access messages and the status only the one for a
 * failed key creation; the other texts are fixed.
 */
#include "tvx2dwgconfig/RegistryMessages.h"

#include "common/ConversionTree.h"

ConfigMessage MakeRegistryMessage(RegistryMessage id, std::wstring_view keyPath, LONG status) {
    const std::wstring path(keyPath);
    // There is no default case: an id not listed here ends at the last return, which gives a
    // message with its id but empty text and caption.
    switch (id) {
    case RegistryMessage::NoReadAccess:
        return {id,
                L"Keine Leseberechtigung vorhanden für: " + path + L"\nBitte beenden Sie den Konfigurator",
                L"Registry Error"};
    case RegistryMessage::NoWriteAccess:
        return {id, L"Keine Schreibberechtigung vorhanden für: " + path, L"Registry Error"};
    // The status is printed as part of the text, so the caller has to pass the code of the call
    // that failed.
    case RegistryMessage::CreateKeyFailed:
        // The line number is part of the text users have always seen.
        return {id,
                L"Error: Unable to open key, RegOpenKeyEx = " + convtree::DecimalNameW(status) +
                    L", Line = 293",
                L"Registry Error"};
    case RegistryMessage::ValueBuffer:
        return {id, L"Nicht genügend Platz in den Variablen 'ValueName'\nund 'ValueData'", L""};
    case RegistryMessage::LayerEntryTooLong:
        return {id, L"Registryeintrag zu lang", L""};
    case RegistryMessage::FontSetNames:
        return {id, L"Fehler beim lesen der Schriftsatznamen", L""};
    case RegistryMessage::FontSetValueBuffer:
        return {id,
                L"Nicht genügend Platz in den Variablen 'ValueName'\nund 'ValueData' in der Funktion GetText",
                L""};
    case RegistryMessage::LinestyleSeparator:
        return {id, L"Fehler beim lesen der Linienstile in der Registry\nSeparator nicht gefunden", L""};
    // Sets its icon explicitly; the other messages take the default of ConfigMessage.
    case RegistryMessage::UpdateTextOpen:
        return {id, L"Fehler beim Oeffnen der Registry in Funktion CTVX2DWG::UpdateText", L"",
                MessageIcon::None};
    case RegistryMessage::WriteValueFailed:
        return {id, L"Eintrag in der Registry konnte nicht vorgenommen werden", L"Registry Error"};
    }
    return {id, L"", L""};
}
