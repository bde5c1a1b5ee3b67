#pragma once

// Header variables of a drawing other than the dimension variables:
// getter, setter suffix, name (as headerSysVarChanged reports it and DXF
// writes it with "$"), C++ type, default, DXF group code (for ids: the code of
// the record's name).
#define ACDB_HEADERVARS(X)                                                                                   \
    X(insbase, Insbase, "INSBASE", AcGePoint3d, AcGePoint3d(0, 0, 0), 10)                                    \
    X(extmin, Extmin, "EXTMIN", AcGePoint3d, AcGePoint3d(1e20, 1e20, 1e20), 10)                              \
    X(extmax, Extmax, "EXTMAX", AcGePoint3d, AcGePoint3d(-1e20, -1e20, -1e20), 10)                           \
    X(limmin, Limmin, "LIMMIN", AcGePoint2d, AcGePoint2d(0, 0), 10)                                          \
    X(limmax, Limmax, "LIMMAX", AcGePoint2d, AcGePoint2d(420, 297), 10)                                      \
    X(orthomode, Orthomode, "ORTHOMODE", bool, false, 70)                                                    \
    X(regenmode, Regenmode, "REGENMODE", bool, true, 70)                                                     \
    X(fillmode, Fillmode, "FILLMODE", bool, true, 70)                                                        \
    X(qtextmode, Qtextmode, "QTEXTMODE", bool, false, 70)                                                    \
    X(mirrtext, Mirrtext, "MIRRTEXT", bool, false, 70)                                                       \
    X(ltscale, Ltscale, "LTSCALE", double, 1.0, 40)                                                          \
    X(attmode, Attmode, "ATTMODE", int, 1, 70)                                                               \
    X(textsize, Textsize, "TEXTSIZE", double, 2.5, 40)                                                       \
    X(tracewid, Tracewid, "TRACEWID", double, 1.0, 40)                                                       \
    X(textstyle, Textstyle, "TEXTSTYLE", AcDbObjectId, AcDbObjectId(), 7)                                    \
    X(clayer, Clayer, "CLAYER", AcDbObjectId, AcDbObjectId(), 8)                                             \
    X(celtype, Celtype, "CELTYPE", AcDbObjectId, AcDbObjectId(), 6)                                          \
    X(cecolor, Cecolor, "CECOLOR", AcCmColor, AcCmColor(), 62)                                               \
    X(celtscale, Celtscale, "CELTSCALE", double, 1.0, 40)                                                    \
    X(celweight, Celweight, "CELWEIGHT", AcDb::LineWeight, AcDb::kLnWtByLayer, 370)                          \
    X(dimstyle, Dimstyle, "DIMSTYLE", AcDbObjectId, AcDbObjectId(), 2)                                       \
    X(dimaso, Dimaso, "DIMASO", bool, true, 70)                                                              \
    X(dimsho, Dimsho, "DIMSHO", bool, true, 70)                                                              \
    X(lunits, Lunits, "LUNITS", int, 2, 70)                                                                  \
    X(luprec, Luprec, "LUPREC", int, 4, 70)                                                                  \
    X(sketchinc, Sketchinc, "SKETCHINC", double, 1.0, 40)                                                    \
    X(filletrad, Filletrad, "FILLETRAD", double, 0.0, 40)                                                    \
    X(aunits, Aunits, "AUNITS", int, 0, 70)                                                                  \
    X(auprec, Auprec, "AUPREC", int, 0, 70)                                                                  \
    X(elevation, Elevation, "ELEVATION", double, 0.0, 40)                                                    \
    X(thickness, Thickness, "THICKNESS", double, 0.0, 40)                                                    \
    X(chamfera, Chamfera, "CHAMFERA", double, 0.0, 40)                                                       \
    X(chamferb, Chamferb, "CHAMFERB", double, 0.0, 40)                                                       \
    X(angbase, Angbase, "ANGBASE", double, 0.0, 50)                                                          \
    X(angdir, Angdir, "ANGDIR", bool, false, 70)                                                             \
    X(pdmode, Pdmode, "PDMODE", int, 0, 70)                                                                  \
    X(pdsize, Pdsize, "PDSIZE", double, 0.0, 40)                                                             \
    X(plinewid, Plinewid, "PLINEWID", double, 0.0, 40)                                                       \
    X(splinesegs, Splinesegs, "SPLINESEGS", int, 8, 70)                                                      \
    X(ucsorg, Ucsorg, "UCSORG", AcGePoint3d, AcGePoint3d(0, 0, 0), 10)                                       \
    X(ucsxdir, Ucsxdir, "UCSXDIR", AcGeVector3d, AcGeVector3d(1, 0, 0), 10)                                  \
    X(ucsydir, Ucsydir, "UCSYDIR", AcGeVector3d, AcGeVector3d(0, 1, 0), 10)                                  \
    X(tilemode, Tilemode, "TILEMODE", bool, true, 70)                                                        \
    X(plimcheck, Plimcheck, "PLIMCHECK", bool, false, 70)                                                    \
    X(limcheck, Limcheck, "LIMCHECK", bool, false, 70)                                                       \
    X(psltscale, Psltscale, "PSLTSCALE", bool, true, 70)                                                     \
    X(cmlstyleID, CmlstyleID, "CMLSTYLE", AcDbObjectId, AcDbObjectId(), 2)                                   \
    X(cmljust, Cmljust, "CMLJUST", int, 0, 70)                                                               \
    X(cmlscale, Cmlscale, "CMLSCALE", double, 20.0, 40)                                                      \
    X(measurement, Measurement, "MEASUREMENT", int, 1, 70)                                                   \
    X(insunits, Insunits, "INSUNITS", int, 4, 70)                                                            \
    X(lineWeightDisplay, LineWeightDisplay, "LWDISPLAY", bool, false, 290)                                   \
    X(pstylemode, Pstylemode, "PSTYLEMODE", bool, true, 290)
