// Start page behaviour: hover state of the tiles and a full-height layout.

function changeImageState(picture, state) {
  if (!picture || !picture.classList)
    return;
  if (state == 1)
    picture.classList.add("menuImageActive");
  else
    picture.classList.remove("menuImageActive");
}

function setFullHeight(tableId) {
  var table = document.getElementById(tableId);
  if (!table)
    return;
  var fit = function () {
    table.style.height = Math.max(window.innerHeight, 0) + "px";
  };
  fit();
  window.addEventListener("resize", fit);
}
