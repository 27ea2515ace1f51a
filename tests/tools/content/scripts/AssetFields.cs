using System.Collections.Generic;
using VeltoEngine;

// Fields of every asset kind the content tool fills by name; logs them.
public class AssetFields : MonoBehaviour
{
    public AudioClip clip;
    public AudioClip[] clips;
    public Material material;
    public List<Material> materials;
    public Texture2D texture;
    public Texture2D[] textures;
    public GUISkin skin;
    public AnimationClip animationClip;
    public Mesh mesh;
    public Font font;
    public GameObject prefab;
    public Rigidbody prefabBody;
    // A component field of a base class: the scene names which component.
    public Behaviour control;
    public LayerMask mask;
    public LayerMask noMask;

    static string NameOf(Object asset)
    {
        return asset != null ? asset.name : "null";
    }

    void Start()
    {
        Debug.Log("AssetFields: clip " + NameOf(clip) + ", clips " + clips.Length + " " + NameOf(clips[1]) +
                  ", material " + NameOf(material) + ", materials " + NameOf(materials[0]) + " " +
                  NameOf(materials[1]) + ", texture " + NameOf(texture) + ", textures " + textures.Length +
                  ", skin " + NameOf(skin) + " font " + NameOf(skin.font) + ", clip " + NameOf(animationClip) +
                  ", mesh " + NameOf(mesh) + ", font " + NameOf(font) + ", prefab " + NameOf(prefab) +
                  " active " + prefab.active + ", body of " + NameOf(prefabBody.gameObject));
    }
}
