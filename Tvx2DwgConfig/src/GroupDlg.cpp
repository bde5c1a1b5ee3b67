/*
 * Edits the group and hatch settings of a conversion record. Show copies the record into the
 * members and on to the fields, OnApply validates the fields, and Collect writes the members back.
 * The colour takes its own path, since the picker is no part of the data exchange: Show selects it
 * and OnOK reads it. The special hatch fields are enabled only while the interactive box is clear.
 */
#include "GroupDlg.h"

#include "PageHelpers.h"
#include "resource.h"

using namespace pages;

CGroupDlg::CGroupDlg() : CConfigPage(IDD_GROUP) {}

BEGIN_MESSAGE_MAP(CGroupDlg, CConfigPage)
ON_BN_CLICKED(IDC_GRP_CORVANE, &CGroupDlg::OnEdited)
ON_BN_CLICKED(IDC_GRP_BLOCKS, &CGroupDlg::OnEdited)
ON_BN_CLICKED(IDC_GRP_MULTI, &CGroupDlg::OnEdited)
ON_BN_CLICKED(IDC_GRP_IGNORE, &CGroupDlg::OnEdited)
ON_BN_CLICKED(IDC_HATCH_HATCHES, &CGroupDlg::OnEdited)
ON_BN_CLICKED(IDC_HATCH_BLOCKS, &CGroupDlg::OnEdited)
ON_BN_CLICKED(IDC_GRP_INTERAKTIV, &CGroupDlg::OnInteraktiv)
ON_BN_CLICKED(IDC_GRP_DOPPELT, &CGroupDlg::OnEdited)
ON_EN_CHANGE(IDC_GRP_TYP, &CGroupDlg::OnEdited)
ON_EN_CHANGE(IDC_GRP_ABSTAND, &CGroupDlg::OnEdited)
ON_EN_CHANGE(IDC_GRP_WINKEL, &CGroupDlg::OnEdited)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CGroupDlg, CConfigPage)
ON_EVENT(CGroupDlg, IDC_COLOR, 1, CGroupDlg::OnColourChanged, VTS_I4 VTS_I4)
END_EVENTSINK_MAP()

void CGroupDlg::DoDataExchange(CDataExchange* dx) {
    CConfigPage::DoDataExchange(dx);
    // The radio buttons in template order: 1017, 1018, 1019, 1029 and 1021, 1020.
    int gruppen = m_gruppen;
    DDX_Radio(dx, IDC_GRP_CORVANE, gruppen);
    // DDX_Radio gives -1 when no button of the group is checked; that is kept as 0, the first
    // button.
    m_gruppen = gruppen < 0 ? 0 : gruppen;
    int schraffur = m_schraffur;
    DDX_Radio(dx, IDC_HATCH_HATCHES, schraffur);
    m_schraffur = schraffur < 0 ? 0 : schraffur;
    DDX_Check(dx, IDC_GRP_INTERAKTIV, m_interaktiv);
    DDX_Text(dx, IDC_GRP_TYP, m_typ);
    // A spacing of 0 or less makes no hatch; an angle is one turn at most.
    DDX_Text(dx, IDC_GRP_ABSTAND, m_abstand);
    DDV_MinMaxFloat(dx, m_abstand, 0.001f, 100000.0f);
    DDX_Text(dx, IDC_GRP_WINKEL, m_winkel);
    DDV_MinMaxFloat(dx, m_winkel, -360.0f, 360.0f);
    DDX_Check(dx, IDC_GRP_DOPPELT, m_doppelt);
}

void CGroupDlg::Bind(CConversionSettings* record) {
    m_record = record;
    m_gruppen = record->TVXGruppen;
    m_schraffur = record->Schraffur;
    m_interaktiv = record->Interaktiv;
    m_colourIndex = record->Color;
    m_typ = FromCodePage(record->Typ);
    m_abstand = record->Abstand;
    m_winkel = record->Winkel;
    m_doppelt = record->DopSchraffur;
}

void CGroupDlg::Unbind() {
    m_record = nullptr;
    m_gruppen = m_schraffur = m_interaktiv = m_colourIndex = m_doppelt = 0;
    m_typ.Empty();
    m_abstand = m_winkel = 0;
}

BOOL CGroupDlg::OnInitDialog() {
    CConfigPage::OnInitDialog();
    // The picker must be attached before Show, which selects the colour in it.
    m_colour.SubclassDlgItem(IDC_COLOR, this);
    Show();
    return TRUE;
}

BOOL CGroupDlg::OnSetActive() {
    Show();
    return CConfigPage::OnSetActive();
}

void CGroupDlg::Show() {
    if (!m_hWnd) return;
    // Binding again drops edits that were not applied.
    if (m_record) Bind(m_record);
    UpdateData(FALSE);
    SelectColour(m_colour, static_cast<SHORT>(m_colourIndex));
    EnableSpecial();
}

void CGroupDlg::EnableSpecial() {
    for (int id : {IDC_COLOR, IDC_GRP_TYP, IDC_GRP_ABSTAND, IDC_GRP_WINKEL, IDC_GRP_DOPPELT})
        if (CWnd* w = GetDlgItem(id)) w->EnableWindow(m_interaktiv == 0);
}

void CGroupDlg::OnInteraktiv() {
    // Reads only this box instead of calling UpdateData, so a half-typed spacing or angle raises
    // no validation message on the click.
    m_interaktiv = IsDlgButtonChecked(IDC_GRP_INTERAKTIV) ? 1 : 0;
    EnableSpecial();
    SetModified();
}

void CGroupDlg::OnColourChanged(LONG, LONG) {
    SetModified();
}

BOOL CGroupDlg::OnApply() {
    // A field out of range stops the apply here, before the record is touched.
    if (!UpdateData(TRUE)) return FALSE;
    NotifyChanged();
    Collect();
    return CConfigPage::OnApply();
}

void CGroupDlg::OnOK() {
    // The picker's colour reaches the record only here.
    if (m_colour.m_hWnd) m_colourIndex = m_colour.GetCurrentColor();
    Collect();
}

void CGroupDlg::Collect() {
    // Does nothing between Unbind and the next Bind. What it writes are the members, which follow
    // the text fields only at a data exchange.
    if (!m_record) return;
    m_record->TVXGruppen = m_gruppen;
    m_record->Schraffur = m_schraffur;
    m_record->Interaktiv = m_interaktiv;
    m_record->Color = m_colourIndex;
    m_record->Typ = ToCodePage(m_typ);
    m_record->Abstand = m_abstand;
    m_record->Winkel = m_winkel;
    m_record->DopSchraffur = m_doppelt;
}
