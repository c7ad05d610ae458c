// Outside the plug-in the page has no font files of its own: it then loads the same three
// families as web fonts.
const WEB_FONTS = "https://fonts.googleapis.com/css2?family=Orbitron:ital,wght@0,400..900;1,400..900&family=Press+Start+2P&family=VT323&display=swap";

export function ensureFonts() {
  if (document.documentElement.hasAttribute("data-korvane-fonts")) return;
  if (document.querySelector(`link[href="${WEB_FONTS}"]`)) return;
  const link = document.createElement("link");
  link.rel = "stylesheet";
  link.href = WEB_FONTS;
  document.head.append(link);
}
