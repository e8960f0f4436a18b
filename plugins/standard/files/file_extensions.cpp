/*
 * Tells from the extension alone whether a file is an image, archive, program or audio/video file,
 * without opening it. Four constant tables of names are copied once into four global sets, and a
 * flag records that the copy is complete. IsKnownNonTextFile triggers that copy itself and then
 * asks the sets in turn. Code that reads a set directly, as the browser previewer does with the
 * image set, has to call FillNonTextExtensionSets first, since an unfilled set answers "not found"
 * without any error. The sets and the flag are unguarded shared state.
 */
#include "file_extensions.h"

#include "logger.h"

namespace Korvel
{

// These four sets are built during start-up, before main, in an order relative to other source
// files that C++ does not fix. Filling or reading them from another file's static initializer
// could therefore touch a set that is not constructed yet; the first use has to come later. They
// stay separate because a caller may care about one kind only: the browser previewer asks just for
// images.
std::set<wxString> gImageExtensions;
std::set<wxString> gArchiveExtensions;
std::set<wxString> gExecutableExtensions;
std::set<wxString> gAudioVideoExtensions;

namespace
{

// Turns true once, after the fourth table is in, and nothing here sets it back. It stands for all
// four sets together, so a fifth set would have to be filled under the same flag, before the
// assignment. The size of a set could not replace it: a set left half filled by an exception is
// not empty, yet it is not complete.
bool gNonTextExtensionsFilled = false;

// clang-format off
const wchar_t* const kImageExtensions[] = {
    L"001", L"2bp", L"360", L"3fr", L"411", L"8pbs", L"8xi", L"abm", L"acr", L"adc", L"afx", L"agif", L"agp",
    L"aic", L"ais", L"albm", L"apd", L"apm", L"apng", L"aps", L"arr", L"art", L"artwork", L"arw", L"asw",
    L"avatar", L"awd", L"blkrt", L"blz", L"bm2", L"bmc", L"bmf", L"bmp", L"brk", L"brt", L"c4", L"cal", L"cals",
    L"cam", L"can", L"cd5", L"cdc", L"cdg", L"ce", L"cimg", L"cin", L"cit", L"cpc", L"cpd", L"cpg", L"cps",
    L"cpt", L"cpx", L"cr2", L"crw", L"csf", L"ct", L"cut", L"dc2", L"dcm", L"dcr", L"dcx", L"ddb", L"dds",
    L"ddt", L"dib", L"dicom", L"djv", L"djvu", L"dng", L"dpx", L"dt2", L"dtw", L"dvl", L"ecw", L"epp", L"erf",
    L"exr", L"fac", L"face", L"fal", L"fax", L"fbm", L"fil", L"fits", L"fpg", L"fpos", L"fpx", L"frm", L"gbr",
    L"gcdp", L"gfb", L"gfie", L"gif", L"gih", L"gim", L"gmbck", L"gp4", L"gpd", L"gro", L"grob", L"gry", L"hdp",
    L"hdr", L"hf", L"hpi", L"hr", L"hrf", L"i3d", L"ic1", L"ic2", L"ic3", L"ica", L"icb", L"icn", L"icon",
    L"icpr", L"ilbm", L"img", L"imj", L"info", L"ink", L"int", L"ipx", L"itc2", L"ithmb", L"ivr", L"iwi", L"j",
    L"j2c", L"j2k", L"jas", L"jb2", L"jbf", L"jbig", L"jbmp", L"jbr", L"jfi", L"jfif", L"jia", L"jif", L"jiff",
    L"jng", L"jp2", L"jpc", L"jpd", L"jpe", L"jpeg", L"jpf", L"jpg", L"jps", L"jpx", L"jtf", L"jwl", L"jxr",
    L"kdc", L"kdi", L"kdk", L"kfx", L"kic", L"kodak", L"kpg", L"kvp", L"lbm", L"lif", L"ljp", L"mac", L"mat",
    L"max", L"mbm", L"mcs", L"mef", L"met", L"mic", L"mip", L"mix", L"mng", L"mnr", L"mos", L"mpf", L"mpo",
    L"mrb", L"mrw", L"mrxs", L"msk", L"msp", L"mxi", L"ncd", L"ncr", L"nct", L"nef", L"neo", L"nrw", L"odi",
    L"omf", L"orf", L"ota", L"otb", L"oti", L"pac", L"pal", L"pap", L"pat", L"pbm", L"pc1", L"pc2", L"pc3",
    L"pcd", L"pcx", L"pdd", L"pdn", L"pe4", L"pef", L"pfr", L"pgf", L"pgm", L"pi1", L"pi2", L"pi3", L"pi4",
    L"pi5", L"pi6", L"pic", L"picnc", L"pict", L"pictclipping", L"pix", L"pjpeg", L"pjpg", L"pm", L"pm3",
    L"pmg", L"png", L"pni", L"pnm", L"pns", L"pnt", L"pntg", L"pop", L"pov", L"pp4", L"pp5", L"ppf", L"ppm",
    L"prw", L"psb", L"psd", L"pse", L"psf", L"psp", L"pspbrush", L"pspimage", L"ptg", L"ptx", L"pvr", L"pwp",
    L"px", L"pxm", L"pxr", L"pzp", L"qif", L"qmg", L"qti", L"qtif", L"raf", L"ras", L"raw", L"rgb", L"ric",
    L"rif", L"riff", L"rix", L"rle", L"rpf", L"rsb", L"rsr", L"rw2", L"rwl", L"s2mv", L"sar", L"scg", L"sci",
    L"scp", L"sct", L"scu", L"sdr", L"sfc", L"sff", L"sfw", L"sgi", L"shg", L"sid", L"sig", L"sim", L"skitch",
    L"skm", L"sld", L"spc", L"spe", L"spiff", L"spj", L"spp", L"spr", L"sprite", L"spu", L"sr", L"sr2", L"srf",
    L"srw", L"ste", L"sumo", L"sun", L"suniff", L"sup", L"sva", L"t2b", L"taac", L"tb0", L"tex", L"tg4", L"tga",
    L"thm", L"thumb", L"tif", L"tiff", L"tjp", L"tn1", L"tn2", L"tn3", L"tny", L"tpi", L"trif", L"tub", L"u",
    L"ufo", L"urt", L"v", L"vda", L"vff", L"vic", L"viff", L"vna", L"vss", L"vst", L"wb1", L"wbc", L"wbd",
    L"wbm", L"wbmp", L"wbz", L"wdp", L"webp", L"wi", L"wic", L"wmp", L"wvl", L"x3f", L"xbm", L"xcf", L"xpm",
    L"xwd", L"y", L"ysp", L"yuv", L"zif",
};

// Entries are matched as whole strings; there are no patterns or number ranges. Of the numbered
// endings "r00" to "r03" are listed, so "r03" is found while "r04" is not, and each further one
// needs its own entry. A name may stand in several tables: "sar" is also an image extension, and
// "cpt" is in the image, archive and audio/video tables. That is harmless to IsKnownNonTextFile,
// which needs only one hit, but it means that a hit in one set does not rule out the others.
const wchar_t* const kArchiveExtensions[] = {
    L"0", L"000", L"7z", L"a00", L"a01", L"a02", L"ace", L"ain", L"alz", L"apz", L"ar", L"arc", L"arh", L"ari",
    L"arj", L"ark", L"b64", L"ba", L"bh", L"boo", L"bz", L"bz2", L"bza", L"bzip", L"bzip2", L"c00", L"c01",
    L"c02", L"cab", L"car", L"cb7", L"cbr", L"cbt", L"cbz", L"cp9", L"cpgz", L"cpt", L"dar", L"dd", L"deb",
    L"dgc", L"dist", L"dl_", L"dz", L"ecs", L"efw", L"epi", L"f", L"fdp", L"gca", L"gz", L"gza", L"gzi",
    L"gzip", L"ha", L"hbc", L"hbc2", L"hbe", L"hki", L"hki1", L"hki2", L"hki3", L"hpk", L"hyp", L"ice", L"ipg",
    L"ipk", L"ish", L"ita", L"j", L"jgz", L"jic", L"kgb", L"kz", L"lbr", L"lemon", L"lha", L"lnx", L"lqr",
    L"lz", L"lzh", L"lzm", L"lzma", L"lzo", L"lzx", L"md", L"mint", L"mou", L"mpkg", L"mzp", L"oar", L"oz",
    L"pack", L"package", L"pae", L"pak", L"paq6", L"paq7", L"paq8", L"par", L"par2", L"pax", L"pbi", L"pcv",
    L"pea", L"pet", L"pf", L"pim", L"pit", L"piz", L"pkg", L"pup", L"puz", L"pwa", L"qda", L"r0", L"r00",
    L"r01", L"r02", L"r03", L"r1", L"r2", L"r21", L"r30", L"rar", L"rev", L"rk", L"rnc", L"rp9", L"rpm", L"rte",
    L"rz", L"rzs", L"s00", L"s01", L"s02", L"s7z", L"sar", L"sdc", L"sdn", L"sea", L"sen", L"sfs", L"sfx",
    L"sh", L"shar", L"shk", L"shr", L"sit", L"sitx", L"spt", L"sqx", L"srep", L"taz", L"tbz", L"tbz2", L"tg",
    L"tgz", L"tlz", L"tlzma", L"txz", L"tz", L"uc2", L"uha", L"uzip", L"vem", L"vsi", L"war", L"wot", L"xef",
    L"xez", L"xmcdz", L"xx", L"xz", L"y", L"yz", L"yz1", L"z", L"z01", L"z02", L"z03", L"z04", L"zap",
    L"zfsendtotarget", L"zi", L"zip", L"zipx", L"zix", L"zl", L"zoo", L"zpi", L"zz",
};

// A new entry needs no other change: Insert deduces the length from the array type, 2 for this
// table and 3 after one addition. The table cannot be emptied to switch the group off, because C++
// has no arrays of length zero; the Insert call would have to go with it.
const wchar_t* const kExecutableExtensions[] = {
    L"dll", L"exe",
};

// General endings such as "bin" and "dat" are listed here, so a file carrying one counts as
// non-text whatever it really holds. Some names are shared with the image table, "raw", "pvr" and
// "yuv" among them. The browser previewer asks the image set only, so it treats such a file as a
// picture even though this table names it too. Removing a shared name here changes nothing for
// IsKnownNonTextFile, as the image set still answers for it.
const wchar_t* const kAudioVideoExtensions[] = {
    L"264", L"3g2", L"3gp", L"3gp2", L"3gpp", L"3gpp2", L"3mm", L"3p2", L"4mp", L"60d", L"669", L"6cm", L"787",
    L"8cm", L"8med", L"8svx", L"a2m", L"a52", L"aa", L"aa3", L"aac", L"aaf", L"aax", L"ab", L"abc", L"abm",
    L"ac3", L"acd", L"acd-bak", L"acd-zip", L"acm", L"acp", L"act", L"adg", L"adt", L"adts", L"adv", L"aep",
    L"aepx", L"aet", L"aetx", L"afc", L"agm", L"ahx", L"aif", L"aifc", L"aiff", L"ais", L"ajp", L"akp", L"al",
    L"alac", L"alaw", L"alc", L"ale", L"all", L"als", L"amf", L"amr", L"ams", L"amv", L"amx", L"amxd", L"anim",
    L"aob", L"ape", L"apf", L"apl", L"arf", L"aria", L"ariax", L"asd", L"ase", L"asf", L"asx", L"at3", L"atrac",
    L"au", L"aud", L"aup", L"avb", L"avd", L"avi", L"avp", L"avr", L"avs", L"awb", L"axm", L"ay", L"b4s",
    L"band", L"bap", L"bdd", L"bdm", L"bdmv", L"bidule", L"bik", L"bin", L"bix", L"bmk", L"bnp", L"box", L"bs4",
    L"bsf", L"bun", L"bwf", L"byu", L"c01", L"caf", L"camproj", L"camrec", L"cda", L"cdda", L"cdr", L"cel",
    L"cfa", L"cfxr", L"cidb", L"clpi", L"cmf", L"cmmp", L"cmmtpl", L"cmproj", L"cmrec", L"copy", L"cpi", L"cpr",
    L"cpt", L"csh", L"cst", L"cvc", L"cwp", L"d00", L"d01", L"d2v", L"d3v", L"dat", L"dav", L"dce", L"dcf",
    L"dck", L"dcm", L"dct", L"ddat", L"ddt", L"dewf", L"df2", L"dfc", L"dif", L"dig", L"dir", L"divx", L"dls",
    L"dlx", L"dm", L"dmb", L"dmf", L"dmsa", L"dmsd", L"dmsd3d", L"dmse", L"dmsm", L"dmsm3d", L"dmss", L"dnc",
    L"dpa", L"dpg", L"dra", L"dream", L"drg", L"ds", L"dsf", L"dsm", L"dsp", L"dss", L"dsy", L"dtm", L"dts",
    L"dtshd", L"dv", L"dv-avi", L"dv4", L"dvdmedia", L"dvf", L"dvr", L"dvr-ms", L"dvx", L"dwd", L"dxr", L"dzm",
    L"dzp", L"dzt", L"ear", L"edl", L"efa", L"efe", L"efk", L"efq", L"efs", L"efv", L"emd", L"emp", L"emx",
    L"esps", L"evo", L"expressionmap", L"eye", L"f2r", L"f32", L"f3r", L"f4a", L"f4p", L"f4v", L"f64", L"far",
    L"fbr", L"fbz", L"fcp", L"fcproject", L"fff", L"flac", L"flc", L"flh", L"fli", L"flp", L"fls", L"flv",
    L"flx", L"frg", L"fsm", L"ftm", L"fzb", L"fzf", L"fzv", L"g721", L"g723", L"g726", L"gbproj", L"gbs",
    L"gfp", L"gig", L"gl", L"gm", L"gp5", L"gpbank", L"gpk", L"gpx", L"grasp", L"groove", L"gsm", L"gts",
    L"gvi", L"gvp", L"h0", L"h264", L"hdmov", L"hdp", L"hkm", L"hma", L"hsb", L"ics", L"iff", L"ifo", L"igp",
    L"igr", L"imf", L"imovieproj", L"imovieproject", L"imp", L"ins", L"it", L"iti", L"its", L"iva", L"ivf",
    L"ivr", L"ivs", L"izz", L"izzy", L"jam", L"jo", L"jo-7z", L"jts", L"jtv", L"k25", L"k26", L"k3g", L"kar",
    L"kfn", L"kin", L"kit", L"kmp", L"koz", L"kpl", L"krz", L"ksc", L"ksf", L"kt2", L"kt3", L"ktp", L"kvp",
    L"l", L"la", L"lqt", L"lrec", L"lsf", L"lso", L"lsx", L"lvp", L"lwv", L"m15", L"m1a", L"m1pg", L"m1v",
    L"m21", L"m2a", L"m2p", L"m2t", L"m2ts", L"m2v", L"m3u", L"m3u8", L"m4a", L"m4b", L"m4e", L"m4p", L"m4r",
    L"m4u", L"m4v", L"m75", L"ma1", L"mbr", L"mdl", L"med", L"meta", L"mgv", L"mid", L"midi", L"miniusf",
    L"mj2", L"mjp", L"mjpg", L"mka", L"mkv", L"mlp", L"mmf", L"mmm", L"mmp", L"mmv", L"mnv", L"mo3", L"mod",
    L"modd", L"moff", L"moi", L"moov", L"mov", L"movie", L"mp1", L"mp2", L"mp21", L"mp2v", L"mp3", L"mp4",
    L"mp4v", L"mp_", L"mpa", L"mpc", L"mpe", L"mpeg", L"mpeg4", L"mpf", L"mpg", L"mpg2", L"mpga", L"mpgindex",
    L"mpl", L"mpls", L"mpsub", L"mpu", L"mpv", L"mpv2", L"mqv", L"mscx", L"mscz", L"msdvd", L"msh", L"msv",
    L"mswmm", L"mt2", L"mt9", L"mte", L"mtf", L"mti", L"mtm", L"mtp", L"mts", L"mtv", L"mus", L"musa", L"mvb",
    L"mvc", L"mvd", L"mve", L"mvp", L"mvy", L"mws", L"mxf", L"mxl", L"mxmf", L"mys", L"mzp", L"nap", L"ncor",
    L"ncw", L"nkb", L"nki", L"nkm", L"nks", L"nkx", L"npl", L"nra", L"nrt", L"nsa", L"nsf", L"nst", L"nsv",
    L"ntn", L"nuv", L"nvc", L"nvf", L"nwc", L"odm", L"ofr", L"oga", L"ogg", L"ogm", L"ogv", L"ogx", L"okt",
    L"oma", L"omf", L"omg", L"omx", L"orc", L"osp", L"ots", L"ove", L"ovw", L"pac", L"par", L"pat", L"pbf",
    L"pca", L"pcast", L"pcg", L"pcm", L"pds", L"peak", L"pek", L"pgi", L"photoshow", L"phy", L"piv", L"pk",
    L"pkf", L"pla", L"playlist", L"pls", L"pmf", L"pna", L"pns", L"ppc", L"ppcx", L"ppj", L"prel", L"prg",
    L"pro", L"prproj", L"prtl", L"psf", L"psh", L"psm", L"pssd", L"psy", L"ptf", L"ptm", L"pts", L"pva", L"pvc",
    L"pvr", L"pxv", L"qcp", L"qt", L"qtch", L"qtl", L"qtm", L"qtz", L"r", L"r1m", L"r3d", L"ra", L"ram", L"raw",
    L"rax", L"rbs", L"rcproject", L"rcy", L"rdb", L"rec", L"rex", L"rfl", L"rip", L"rm", L"rmd", L"rmf", L"rmi",
    L"rmj", L"rmm", L"rmp", L"rms", L"rmvb", L"rmx", L"rng", L"rns", L"rol", L"roq", L"rp", L"rsn", L"rso",
    L"rsx", L"rti", L"rtm", L"rts", L"rum", L"rv", L"rvx", L"rx2", L"s3i", L"s3m", L"s3z", L"saf", L"sam",
    L"sap", L"sb", L"sbg", L"sbi", L"sbk", L"sbt", L"sc2", L"scc", L"scm", L"scn", L"screenflow", L"sd", L"sd2",
    L"sd2f", L"sdat", L"sdii", L"sds", L"sdt", L"sdx", L"sec", L"seg", L"seq", L"ses", L"sesx", L"sf", L"sf2",
    L"sfap0", L"sfd", L"sfk", L"sfl", L"sfs", L"sfvidcap", L"shn", L"sib", L"sid", L"smf", L"smi", L"smil",
    L"smk", L"sml", L"smv", L"snd", L"sng", L"sou", L"spl", L"sppack", L"sprg", L"spx", L"sqz", L"srt", L"sseq",
    L"ssm", L"ssnd", L"stl", L"stm", L"str", L"stx", L"sty", L"svi", L"svx", L"sw", L"swa", L"swf", L"swi",
    L"swt", L"syh", L"syn", L"syw", L"syx", L"tak", L"td0", L"tda3mt", L"tdx", L"tfmx", L"tg", L"thx", L"tivo",
    L"tix", L"toc", L"tod", L"tp", L"tp0", L"tpd", L"tpr", L"trp", L"ts", L"tsp", L"tta", L"tvs", L"txw", L"u",
    L"uax", L"ub", L"ulaw", L"ult", L"ulw", L"uni", L"usf", L"usflib", L"uw", L"uwf", L"vag", L"val", L"vap",
    L"vb", L"vc1", L"vc3", L"vcpf", L"vcr", L"vcv", L"vdj", L"vdo", L"vdr", L"veg", L"vem", L"vf", L"vft",
    L"vfw", L"vfz", L"vgm", L"vgz", L"vid", L"video", L"viewlet", L"viv", L"vivo", L"vlab", L"vmd", L"vmf",
    L"vob", L"voc", L"voi", L"vox", L"vp3", L"vp6", L"vp7", L"vpj", L"vpm", L"vqf", L"vrf", L"vro", L"vs4",
    L"vse", L"vsp", L"vtx", L"vyf", L"w01", L"w32", L"w64", L"wav", L"wave", L"wax", L"wcp", L"webm", L"wfb",
    L"wfd", L"wfp", L"wlmp", L"wm", L"wma", L"wmd", L"wmmp", L"wmv", L"wmx", L"wot", L"wow", L"wp3", L"wpk",
    L"wpl", L"wproj", L"wrk", L"wtpl", L"wtpt", L"wtv", L"wus", L"wut", L"wv", L"wvc", L"wve", L"wvx", L"wwu",
    L"wyz", L"xa", L"xfl", L"xfs", L"xi", L"xm", L"xmf", L"xmi", L"xmz", L"xp", L"xrns", L"xsb", L"xspf", L"xt",
    L"xvid", L"xwb", L"ym", L"yuv", L"zm1", L"zm2", L"zm3", L"zmv", L"zpl", L"zvd", L"zvr",
};

// clang-format on

template <size_t N> void Insert(std::set<wxString>& set, const wchar_t* const (&entries)[N])
{
    // Each literal becomes a wxString of the set's own, so the sets do not point into the tables.
    // Inserting a name that is already there does nothing, which makes it harmless to list a name
    // twice and lets a fill that broke off run again from the first table without clearing
    // anything.
    for (const wchar_t* entry : entries)
        set.insert(entry);
}

} // namespace

// Cheap to call before every lookup: after the first complete run it costs one test of a flag. The
// test and the filling are not atomic, so two threads arriving together could both insert into the
// same set; calls have to stay on one thread.
void FillNonTextExtensionSets()
{
    if (gNonTextExtensionsFilled)
        return;
    // The order of the four calls does not matter to the result, since each fills a different set.
    // What matters is that all of them stand before the flag is set: a call placed after it would
    // be skipped for good if it threw.
    Insert(gImageExtensions, kImageExtensions);
    Insert(gArchiveExtensions, kArchiveExtensions);
    Insert(gExecutableExtensions, kExecutableExtensions);
    Insert(gAudioVideoExtensions, kAudioVideoExtensions);
    // Only now: a fill broken off by a failure starts again at the next call.
    gNonTextExtensionsFilled = true;
}

// Answers by exact lookup in up to four sets. With "png" the image set matches and the search ends
// at the first; "mp3" is found only in the fourth; "txt" is in none and gives false. An empty
// extension is in no table either, so a file without one is not a known non-text file. Because the
// tables are in lower case, the caller has to lower the extension first: "PNG" gives false.
bool IsKnownNonTextFile(wxString extension)
{
    KV_ENTRY_ARGS("Korvel::IsKnownNonTextFile", L"extension=" + extension.ToStdWstring());
    // Has to come before the loop: on the first call of the run the sets are still empty, and
    // every extension would be reported as unknown.
    FillNonTextExtensionSets();
    bool known = false;
    // The list holds addresses, so the loop walks over pointers and no set is copied; a list of
    // the sets themselves would duplicate hundreds of strings at each call. A further set must be
    // added here as well as to the fill, or its names would be stored but never found.
    for (const std::set<wxString>* set :
         {&gImageExtensions, &gArchiveExtensions, &gExecutableExtensions, &gAudioVideoExtensions})
    {
        if (set->count(extension) != 0)
        {
            // One hit settles the answer, so the remaining sets are not searched; leaving by break
            // rather than by return keeps the log line below on both outcomes.
            known = true;
            break;
        }
    }
    KV_LOG(LOG_DETAIL) << "ret=" << (known ? 1 : 0);
    return known;
}

} // namespace Korvel
