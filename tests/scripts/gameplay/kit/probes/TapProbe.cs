using VeltoEngine;

// Logs, once per frame after every script's step, what the tap level's
// gesture control holds, for the level test's table of touches over frames:
//   "KitProbe: frame F state S walking W target (x, y, z) at (x, y, z) zoom Z
//    yaw Y pivot P height H splatters N decals D"
// and logs "KitProbe: tap hit nothing" when a new tap spawns no splatter.
public class TapProbe : MonoBehaviour
{
    public TapGestureControl control;
    public Transform pivot;
    public int frames = 400;

    void LateUpdate()
    {
        int splatters = Object.FindObjectsOfType(typeof(SplatterSpawner)).Length;
        int decals = 0;
        Object[] filters = Object.FindObjectsOfType(typeof(MeshFilter));
        for (int i = 0; i < filters.Length; i++) {
            if (filters[i].name == "Splat Decal(Clone)")
                decals++;
        }
        KitLog.Line("frame " + Time.frameCount + " state " + control.state + " walking " + control.walking
                    + " target " + KitLog.Vector(control.walkTarget) + " at " + KitLog.Vector(control.transform.position)
                    + " zoom " + KitLog.Number(control.dolly.zoom) + " yaw " + KitLog.Number(control.pivotYawTarget)
                    + " pivot " + KitLog.Number(pivot.eulerAngles.y) + " splatters " + splatters + " decals " + decals
                    + " fingers " + control.trackedFingers[0] + " " + control.trackedFingers[1]);
        if (Time.frameCount >= frames)
            Application.Quit();
    }
}
