// What the page reads from the panel description document.

// Every section's switch, then its controls: the order of the parameter table.
export function controlList(panel) {
  const list = [];
  for (const section of panel.sections) {
    if (section.switch) list.push(section.switch);
    list.push(...section.controls);
  }
  return list;
}

// Title of the faceplate cell that holds each control (as a cell control or its switch).
export function cellTitles(panel) {
  const titles = new Map();
  for (const band of panel.faceplate) {
    for (const cell of band.cells) {
      if (cell.switch) titles.set(cell.switch, cell.title);
      for (const id of cell.controls) titles.set(id, cell.title);
    }
  }
  return titles;
}
