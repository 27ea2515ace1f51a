using VeltoEngine;

// Logs, every frame of the buttons level, the touches the frame holds and
// what the buttons show:
//   "frame N touches [phase x y]... edge IMAGE fire IMAGE firing BOOL
//    weapon INDEX first IMAGE second IMAGE skinned BOOL mesh BOOL toggle IMAGE"
// and what the weapon's buttons show and start:
//   "weapon frame N model CLIP[+CLIP...]|none specials COUNT COUNT images
//    IMAGE IMAGE reload IMAGE reloading BOOL ammo COUNT board IMAGE"
// and quits after `frames` frames.
public class ButtonProbe : MonoBehaviour
{
    public GUITexture edge;
    public GUITexture fire;
    public GUITexture first;
    public GUITexture second;
    public GUITexture toggle;
    public Renderer skinned;
    public Renderer mesh;
    public GameObject model;
    public GUITexture special1;
    public GUITexture special2;
    public GUITexture reload;
    public GUITexture board;
    public int frames = 200;

    private static readonly string[] s_ModelClips =
        { AnimationNames.ModelIdle, AnimationNames.ModelShoot, AnimationNames.ModelThrow };

    private int m_Frame = 0;

    public void LateUpdate()
    {
        ++m_Frame;
        string line = "frame " + Time.frameCount + " touches";
        Touch[] touches = Input.touches;
        for (int i = 0; i < touches.Length; i++)
            line += " " + touches[i].phase + " " + TouchLog.Number(touches[i].position.x) + " " +
                TouchLog.Number(touches[i].position.y);
        line += " edge " + TouchLog.Image(edge) + " fire " + TouchLog.Image(fire) + " firing " + GameState.firing +
            " weapon " + GameState.weaponIndex + " first " + TouchLog.Image(first) + " second " +
            TouchLog.Image(second) + " skinned " + skinned.enabled + " mesh " + mesh.enabled + " toggle " +
            TouchLog.Image(toggle);
        TouchLog.Line(line);
        LogWeaponButtons();
        if (m_Frame == 1)
        {
            Rect rect = edge.GetScreenRect();
            TouchLog.Line("edge rect " + TouchLog.Number(rect.x) + " " + TouchLog.Number(rect.y) + " " +
                TouchLog.Number(rect.width) + " " + TouchLog.Number(rect.height));
        }
        if (m_Frame >= frames)
        {
            TouchLog.Line("done");
            Application.Quit();
        }
    }

    private void LogWeaponButtons()
    {
        string clips = "";
        for (int i = 0; i < s_ModelClips.Length; i++)
        {
            if (model.animation.IsPlaying(s_ModelClips[i]))
                clips += (clips.Length == 0 ? "" : "+") + s_ModelClips[i];
        }
        if (clips.Length == 0)
            clips = "none";
        TouchLog.Line("weapon frame " + Time.frameCount + " model " + clips + " specials " + GameState.specialAmmo1 +
            " " + GameState.specialAmmo2 + " images " + TouchLog.Image(special1) + " " + TouchLog.Image(special2) +
            " reload " + TouchLog.Image(reload) + " reloading " + GameState.reloading + " ammo " + GameState.ammo +
            " board " + TouchLog.Image(board));
    }
}
